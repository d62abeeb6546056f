#include "app/AppDelegate.h"
#include "app/MainStoryboard.h"

#include "platform/desktop/DesktopApplication.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    orvanta::MainStoryboard::registerStoryboards();
    ui::Application::shared().setMainStoryboardName(orvanta::MainStoryboard::Name);
    return desktop::runApplication(argc, argv, std::make_shared<orvanta::AppDelegate>());
}
