#pragma once

#include "platform/ui/StoryboardScene.h"

#include <map>
#include <memory>
#include <string>

namespace ui {

class ViewController;

struct StoryboardDefinition {
    std::string initialScene;
    std::map<std::string, StoryboardScene> scenes;
};

// Storyboards as code: a registry of named definitions. Every controller made
// here remembers its storyboard and scene, so its view and segues come from it.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    static void registerStoryboard(const std::string& name, StoryboardDefinition definition);
    static void unregisterStoryboard(const std::string& name);
    static bool isRegistered(const std::string& name);
    // Throws platform::Exception for a name that is not registered.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);

    explicit Storyboard(std::string name, std::shared_ptr<const StoryboardDefinition> definition);

    const std::string& name() const { return name_; }
    // Null when the storyboard has no initial scene.
    std::shared_ptr<ViewController> instantiateInitialViewController();
    // Throws platform::Exception for an unknown identifier.
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);

    const StoryboardScene* scene(const std::string& identifier) const;
    const SegueTemplate* segue(const std::string& sceneIdentifier, const std::string& segueIdentifier) const;

private:
    std::string name_;
    std::shared_ptr<const StoryboardDefinition> definition_;
};

}  // namespace ui
