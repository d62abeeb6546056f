#pragma once

#include <memory>

namespace orvanta {

class Settings;

class DocumentSettingsFactory {
public:
    // A new object on every call: every feature on, track changes off and not offered.
    static std::shared_ptr<Settings> defaultDocumentSettings();
};

}  // namespace orvanta
