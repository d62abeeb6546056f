#pragma once

#include <memory>

namespace ui {
class ApplicationDelegate;
}

namespace desktop {

// The program's one entry: reads the command line (see LaunchArguments), hands
// files to an instance already running, opens the window (or draws off screen
// with --headless), plugs the desktop's services into the toolkit, launches
// the application with the delegate, delivers the files given, answers
// automation commands with --automation, and runs until the window closes,
// "quit" arrives or the program is interrupted. Returns the exit status.
int runApplication(int argc, char** argv, std::shared_ptr<ui::ApplicationDelegate> delegate);

}  // namespace desktop
