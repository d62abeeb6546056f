#include "platform/desktop/Automation.h"

#include "platform/desktop/CommandReader.h"

#include "platform/base/MainQueue.h"
#include "platform/desktop/Frontend.h"
#include "platform/desktop/SystemPanels.h"
#include "platform/desktop/ViewQuery.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace desktop {

namespace {

using nlohmann::json;

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

json ok(json extra = json::object())
{
    extra["ok"] = true;
    return extra;
}

std::string stringField(const json& command, const char* name)
{
    auto it = command.find(name);
    if (it == command.end() || !it->is_string())
        throw CommandError(std::string("missing \"") + name + "\"");
    return it->get<std::string>();
}

// A number within [lowest, highest]: a distance on the screen, a size of the
// window, or seconds to wait, each of a sensible size.
double numberField(const json& command, const char* name, double lowest = -1e6, double highest = 1e6)
{
    auto it = command.find(name);
    if (it == command.end() || !it->is_number())
        throw CommandError(std::string("missing \"") + name + "\"");
    double value = it->get<double>();
    if (!(value >= lowest && value <= highest))
        throw CommandError(std::string("\"") + name + "\" must be from " + json(lowest).dump() + " to "
            + json(highest).dump());
    return value;
}

constexpr double MaximumWaitSeconds = 3600;
constexpr double MaximumWindowSide = 16384;

ViewQuery::Target targetOf(const json& command)
{
    auto it = command.find("target");
    if (it == command.end())
        throw CommandError("missing \"target\"");
    ViewQuery::Target target;
    if (it->is_string()) {
        target.label = it->get<std::string>();
    } else if (it->is_object()) {
        if (auto id = it->find("id"); id != it->end() && id->is_string())
            target.identifier = id->get<std::string>();
        if (auto label = it->find("label"); label != it->end() && label->is_string())
            target.label = label->get<std::string>();
    }
    if (!target.identifier && !target.label)
        throw CommandError("a target is {\"id\":...} or {\"label\":...}");
    return target;
}

std::string describe(const ViewQuery::Target& target)
{
    return target.identifier ? "id \"" + *target.identifier + "\"" : "label \"" + target.label.value_or("") + "\"";
}

}  // namespace

Automation::Automation(Frontend& frontend, Writer writer, QuitHandler quit)
    : frontend_(frontend), writer_(std::move(writer)), quit_(std::move(quit))
{
}

void Automation::receive(const std::string& line)
{
    if (line.find_first_not_of(" \t\r") == std::string::npos)
        return;
    queued_.push_back(line);
    runQueued();
}

void Automation::endOfInput()
{
    queued_.push_back(std::nullopt);
    runQueued();
}

void Automation::runQueued()
{
    while (!waiting_ && !queued_.empty()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        if (!next) {
            waiting_ = true;
            quit_();
            return;
        }
        const std::string& line = *next;
        json reply;
        if (line == CommandReader::TooLongLine) {
            answer({{"ok", false}, {"error", "a command line is longer than "
                + std::to_string(CommandReader::MaximumLineBytes) + " bytes"}});
            continue;
        }
        try {
            auto command = json::parse(line);
            if (!command.is_object())
                throw CommandError("a command is a JSON object");
            auto result = execute(command);
            if (!result)
                continue;
            reply = *result;
        } catch (const json::exception& e) {
            reply = {{"ok", false}, {"error", std::string("bad JSON: ") + e.what()}};
        } catch (const std::exception& e) {
            reply = {{"ok", false}, {"error", e.what()}};
        }
        answer(reply);
    }
}

void Automation::answer(const json& reply)
{
    writer_(reply.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Automation::poll()
{
    if (!idleDeadline_)
        return;
    SystemPanels::shared().sync();
    if (Frontend::isIdle()) {
        idleDeadline_.reset();
        waiting_ = false;
        answer(ok());
        runQueued();
    } else if (platform::MainQueue::main().now() >= *idleDeadline_) {
        idleDeadline_.reset();
        waiting_ = false;
        answer({{"ok", false}, {"error", "not idle before the timeout"}});
        runQueued();
    }
}

std::optional<double> Automation::pollInterval() const
{
    if (idleDeadline_)
        return 0.02;
    return std::nullopt;
}

std::optional<json> Automation::execute(const json& command)
{
    std::string cmd = stringField(command, "cmd");
    auto window = frontend_.window();
    auto needWindow = [&] {
        if (!window)
            throw CommandError("the application shows no window");
        SystemPanels::shared().sync();
        return window;
    };
    auto findTarget = [&] {
        auto target = targetOf(command);
        auto view = ViewQuery::find(*needWindow(), target);
        if (!view)
            throw CommandError("no visible view with " + describe(target));
        auto center = ViewQuery::visibleCenter(*view);
        if (!center)
            throw CommandError("no visible view with " + describe(target));
        return std::make_pair(view, *center);
    };

    if (cmd == "tree")
        return ok({{"tree", ViewQuery::describe(*needWindow())}});
    if (cmd == "tap") {
        auto [view, point] = findTarget();
        if (!frontend_.tapAt(point))
            throw CommandError("nothing took the tap");
        return ok();
    }
    if (cmd == "doubletap") {
        auto [view, point] = findTarget();
        if (!frontend_.tapAt(point) || !frontend_.doubleTapAt(point))
            throw CommandError("nothing took the double tap");
        return ok();
    }
    if (cmd == "tripletap") {
        auto [view, point] = findTarget();
        if (!frontend_.tapAt(point) || !frontend_.doubleTapAt(point) || !frontend_.tripleTapAt(point))
            throw CommandError("nothing took the triple tap");
        return ok();
    }
    if (cmd == "drag") {
        auto [view, point] = findTarget();
        ui::Point to { point.x + numberField(command, "dx"), point.y + numberField(command, "dy") };
        if (!frontend_.dragAt(point, to))
            throw CommandError("nothing selects by dragging there");
        return ok();
    }
    if (cmd == "swipe") {
        std::string direction = stringField(command, "direction");
        if (direction != "left" && direction != "right")
            throw CommandError("direction is \"left\" or \"right\"");
        auto [view, point] = findTarget();
        if (!frontend_.swipeAt(point, direction == "left"))
            throw CommandError("nothing took the swipe");
        return ok();
    }
    if (cmd == "scroll") {
        if (!command.contains("dx") && !command.contains("dy"))
            throw CommandError("scroll needs \"dx\", \"dy\" or both");
        double dx = command.contains("dx") ? numberField(command, "dx") : 0;
        double dy = command.contains("dy") ? numberField(command, "dy") : 0;
        auto [view, point] = findTarget();
        if (!frontend_.scrollAt(point, dx, dy))
            throw CommandError("nothing scrolls there");
        return ok();
    }
    if (cmd == "pull") {
        auto [view, point] = findTarget();
        if (!frontend_.pull(view))
            throw CommandError("no refresh control there");
        return ok();
    }
    if (cmd == "type") {
        if (!frontend_.typeText(stringField(command, "text")))
            throw CommandError("nothing takes typing");
        return ok();
    }
    if (cmd == "key") {
        std::string name = stringField(command, "key");
        auto press = KeyPress::fromName(name);
        if (!press)
            throw CommandError("unknown key \"" + name + "\": the keys are " + KeyPress::knownNames());
        if (!frontend_.press(*press))
            throw CommandError("nothing took the key " + name);
        return ok();
    }
    if (cmd == "open") {
        bool handled = false;
        auto copy = frontend_.handIn(stringField(command, "path"), &handled);
        if (!copy)
            throw CommandError("cannot copy the file into the inbox");
        return ok({{"path", *copy}, {"handled", handled}});
    }
    if (cmd == "url")
        return ok({{"handled", frontend_.openIncomingUrl(stringField(command, "url"))}});
    if (cmd == "background") {
        frontend_.background();
        return ok();
    }
    if (cmd == "foreground") {
        frontend_.foreground();
        return ok();
    }
    if (cmd == "resize") {
        double width = numberField(command, "width", 0, MaximumWindowSide);
        double height = numberField(command, "height", 0, MaximumWindowSide);
        if (width < 1 || height < 1)
            throw CommandError("width and height must be positive");
        frontend_.resize({width, height});
        return ok();
    }
    if (cmd == "screenshot") {
        needWindow();
        if (!frontend_.screenshot(stringField(command, "path")))
            throw CommandError("cannot write the screenshot");
        return ok();
    }
    if (cmd == "idle") {
        double timeout = command.contains("timeout") ? numberField(command, "timeout", 0, MaximumWaitSeconds) : 10.0;
        waiting_ = true;
        idleDeadline_ = platform::MainQueue::main().now() + timeout;
        return std::nullopt;
    }
    if (cmd == "wait") {
        double seconds = numberField(command, "seconds", 0, MaximumWaitSeconds);
        waiting_ = true;
        platform::MainQueue::main().after(seconds, [this] {
            waiting_ = false;
            answer(ok());
            runQueued();
        });
        return std::nullopt;
    }
    if (cmd == "quit") {
        answer(ok());
        queued_.clear();
        waiting_ = true;
        quit_();
        return std::nullopt;
    }
    throw CommandError("unknown command \"" + cmd + "\"");
}

}  // namespace desktop
