#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {

class View;
class ViewController;

// Nibs as code: a registry of named view builders. A builder makes the views,
// connects the owner's outlets (the owner may be null) and returns the root.
class Nib {
public:
    using Loader = std::function<std::shared_ptr<View>(ViewController* owner)>;

    static void registerNib(const std::string& name, Loader loader);
    static void unregisterNib(const std::string& name);
    static bool isRegistered(const std::string& name);
    // Throws platform::Exception for a name that is not registered.
    static std::shared_ptr<View> instantiate(const std::string& name, ViewController* owner);
};

}  // namespace ui
