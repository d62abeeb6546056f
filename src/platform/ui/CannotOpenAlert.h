#pragma once

#include "platform/base/Error.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class AlertController;

// "Cannot open document": the file's name and, when it is known, why the
// file could not be read, with one Dismiss.
std::shared_ptr<AlertController> cannotOpenAlert(const std::string& path, const std::optional<platform::Error>& why);

}  // namespace ui
