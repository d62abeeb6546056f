#include "app/AppDelegate.h"

#include "storage/FileManagerFactory.h"

#include "platform/base/Directories.h"
#include "platform/base/Exception.h"
#include "platform/base/FileManager.h"
#include "platform/base/Localization.h"
#include "platform/base/MainQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "vexo/TULKSettings.h"
#include "vexo/VEXOLib.h"

namespace orvanta {

namespace {

struct SharedLibrary {
    platform::OnceGuard guard;
    std::shared_ptr<vexo::VEXOLib> lib;
};

SharedLibrary& sharedLibrary()
{
    static SharedLibrary shared;
    return shared;
}

void presentLibraryFailure(const platform::Exception& exception)
{
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    auto alert = ui::AlertController::make(exception.name(), exception.reason(), ui::AlertControllerStyle::Alert);
    // Choosing the action dismisses the alert, animated, before the handler runs.
    alert->addAction(ui::AlertAction::make(platform::localized("Continue"), ui::AlertActionStyle::Default));
    root->presentViewController(alert, true);
}

}  // namespace

std::shared_ptr<vexo::VEXOLib> AppDelegate::sharedLib()
{
    auto& shared = sharedLibrary();
    shared.guard.callOnce([&shared] {
        try {
            vexo::TULKSettings settings;
            std::string path = platform::Path::appendingPathComponent(platform::Directories::temporary(), "VEXOLib");
            FileManagerFactory::defaultManager().createDirectoryAtPath(path, true);
            settings.setTemporaryPath(path);
            shared.lib = std::make_shared<vexo::VEXOLib>(settings);
        } catch (const platform::Exception& exception) {
            shared.lib.reset();
            presentLibraryFailure(exception);
        } catch (const std::exception& exception) {
            shared.lib.reset();
            presentLibraryFailure(platform::Exception("EngineException", exception.what()));
        }
    });
    return shared.lib;
}

void AppDelegate::removeSharedLib()
{
    auto& shared = sharedLibrary();
    shared.lib.reset();
    shared.guard.rearm();
}

}  // namespace orvanta
