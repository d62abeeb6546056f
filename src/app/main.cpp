#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"

#include "platform/desktop/DesktopApplication.h"
#include "platform/ui/Application.h"
#include "vexo/VEXOLib.h"

int main(int argc, char** argv)
{
    orvanta::MainStoryboard::registerStoryboards();
    ui::Application::shared().setMainStoryboardName(orvanta::MainStoryboard::Name);
    int status = desktop::runApplication(argc, argv, std::make_shared<orvanta::AppDelegate>());
    // The office's libraries must not tear down what its thread still uses.
    vexo::VEXOLib::endProcess(status);
    return status;
}
