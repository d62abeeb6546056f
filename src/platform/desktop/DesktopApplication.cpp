#include "platform/desktop/DesktopApplication.h"

#include "platform/base/Directories.h"
#include "platform/base/Error.h"
#include "platform/base/MainQueue.h"
#include "platform/desktop/Automation.h"
#include "platform/desktop/CommandReader.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/desktop/Frontend.h"
#include "platform/desktop/HomeLock.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/LaunchArguments.h"
#include "platform/desktop/SdlDisplay.h"
#include "platform/desktop/SystemPanels.h"
#include "platform/desktop/TextPainter.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace desktop {

namespace {

// SIGINT and SIGTERM end the program through the main queue, as closing the
// window does; they are taken by a thread of their own.
void watchSignals(std::function<void()> onSignal)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set, onSignal = std::move(onSignal)] {
        int signal = 0;
        while (sigwait(&set, &signal) == 0)
            platform::MainQueue::main().post(onSignal);
    }).detach();
}

// Quitting saves what going to the background saves; the saves run on the
// engine's thread, and the program waits for them this long at most, so that
// it always ends within two seconds of being asked.
constexpr double QuitSaveTimeout = 1.5;

// A program that has stopped answering may be quitting: it holds the home
// while it saves and ends, which takes a little longer than its saves. A new
// start waits this long for it to let go.
constexpr double BusyHomeWait = 5;

}  // namespace

int runApplication(int argc, char** argv, std::shared_ptr<ui::ApplicationDelegate> delegate)
{
    std::string error;
    auto args = LaunchArguments::parse(argc, argv, error);
    if (!args) {
        std::cerr << "orvanta: " << error << "\n" << LaunchArguments::usage();
        return 2;
    }
    if (args->help) {
        std::cout << LaunchArguments::usage();
        return 0;
    }
    if (args->home) {
        std::error_code ignored;
        std::filesystem::create_directories(*args->home, ignored);
        setenv("ORVANTA_HOME", args->home->c_str(), 1);
    }
    // A peer that closes its end must not end this program.
    std::signal(SIGPIPE, SIG_IGN);

    // One program per home: a second one hands its files to the first and ends,
    // and never touches the first one's database or working copies.
    HomeLock home;
    auto outcome = home.acquire(HomeLock::lockPath());
    auto handedOver = [&args] {
        if (!InstanceChannel::forward(args->files))
            return false;
        if (args->files.empty())
            std::cerr << "orvanta: already running with the home " << platform::Directories::applicationHome() << "\n";
        return true;
    };
    if (outcome == HomeLock::Outcome::Busy) {
        if (handedOver())
            return 0;
        // Not answering: quitting, or only starting and not listening yet.
        outcome = home.acquire(HomeLock::lockPath(), BusyHomeWait);
        if (outcome == HomeLock::Outcome::Busy && handedOver())
            return 0;
    }
    switch (outcome) {
    case HomeLock::Outcome::Held:
        break;
    case HomeLock::Outcome::Busy:
        std::cerr << "orvanta: another orvanta is running with the home " << platform::Directories::applicationHome()
                  << " and does not answer; close it (or end it, if it hangs) and start again\n";
        return 1;
    case HomeLock::Outcome::Failed:
        std::cerr << "orvanta: cannot lock the home " << platform::Directories::applicationHome() << " ("
                  << HomeLock::lockPath() << ": " << home.error()->localizedDescription()
                  << "), so another orvanta could be using it; check that folder and start again\n";
        return 1;
    }

    // The documents folder is there from the start, for the user and for
    // other programs to put files into.
    platform::Directories::documents();

    bool running = true;
    watchSignals([&running] { running = false; });

    auto& queue = platform::MainQueue::main();
    queue.reset(platform::MainQueue::ClockMode::Real);
    Frontend frontend;
    // At once, so that a second start finds this program answering while it
    // is still launching; the files wait on the main queue.
    InstanceChannel channel;
    bool listening = channel.listen([&frontend](const std::string& file) {
        if (!frontend.handIn(file))
            std::cerr << "orvanta: cannot open " << file << "\n";
    });
    if (!listening)
        std::cerr << "orvanta: files given to a later start cannot reach this one (" << channel.error() << ")\n";
    ui::TextMetrics::setMeasure(&TextPainter::advance);
    ui::TextMetrics::setWrappedMeasure(
        [](const std::string& text, const ui::Font& font, double width) { return TextPainter::measure(text, font, width); });
    std::unique_ptr<SdlDisplay> display;
    if (!args->headless) {
        display = std::make_unique<SdlDisplay>(frontend);
        if (!display->open(args->size, error)) {
            std::cerr << "orvanta: cannot open a window (" << error
                      << "); run with --headless, or under a virtual display (xvfb-run)\n";
            return 1;
        }
        queue.setWakeUpHandler([] { SdlDisplay::wake(); });
        frontend.setResizeHandler([&display](ui::Size size) { display->resize(size); });
    }
    DesktopServices::install(display != nullptr);

    auto& application = ui::Application::shared();
    application.setScreenSize(args->size);
    application.setDelegate(std::move(delegate));
    application.launch();
    if (auto window = frontend.window(); window && !(window->bounds().size == args->size))
        window->setSize(args->size);

    for (const auto& file : args->files) {
        queue.async([&frontend, file] {
            if (!frontend.handIn(file))
                std::cerr << "orvanta: cannot open " << file << "\n";
        });
    }
    std::unique_ptr<Automation> automation;
    CommandReader commands;
    if (args->automation) {
        automation = std::make_unique<Automation>(
            frontend, [](const std::string& line) { std::cout << line << std::endl; }, [&running] { running = false; });
        commands.start(STDIN_FILENO, [&automation](const std::string& line) { automation->receive(line); },
            [&automation] { automation->endOfInput(); });
    }

    while (running) {
        queue.runUntilIdle();
        // Layout belongs to every turn, drawn or not: without it a headless
        // program would start what layout starts (page renders) only when
        // something draws.
        frontend.layoutIfNeeded();
        queue.runUntilIdle();
        SystemPanels::shared().sync();
        if (automation)
            automation->poll();
        if (!running)
            break;
        if (display)
            display->present();
        double timeout = 1.0;
        if (auto next = queue.nextTimerDelay())
            timeout = std::min(timeout, std::max(0.0, *next));
        if (automation && automation->pollInterval())
            timeout = std::min(timeout, *automation->pollInterval());
        if (display && display->hasMovingContent())
            timeout = std::min(timeout, 1.0 / 12);
        if (display) {
            if (!display->handleEvents(timeout))
                running = false;
        } else {
            queue.waitForWork(timeout);
        }
    }

    // Every road out (the window closed, "quit", the end of the automation
    // input, a signal) leaves the same way, whatever is showing: nothing more
    // comes in, the application goes to the background so that open documents
    // are saved where the next launch finds them, then it terminates.
    commands.stop();
    channel.stop();
    application.enterBackground();
    queue.runUntil([] { return Frontend::isIdle(); }, QuitSaveTimeout);
    application.terminate();
    queue.runUntilIdle();
    queue.setWakeUpHandler({});
    std::cout.flush();
    return 0;
}

}  // namespace desktop
