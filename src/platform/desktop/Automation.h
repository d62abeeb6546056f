#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace desktop {

class Frontend;

// The JSON-lines automation protocol: one command object a line in, one answer
// line out ({"ok":true,...} or {"ok":false,"error":"..."}), in order. Commands
// run on the main queue; "idle" and "wait" hold back the commands behind them
// until they answer.
class Automation {
public:
    using Writer = std::function<void(const std::string& line)>;
    using QuitHandler = std::function<void()>;

    Automation(Frontend& frontend, Writer writer, QuitHandler quit);

    // A line from the input, on the main thread.
    void receive(const std::string& line);
    // The input ended: the program quits once the commands before have answered.
    void endOfInput();
    // Called by the run loop after each turn: answers a pending "idle" once
    // the application is idle or its time is up.
    void poll();
    // How long the run loop may sleep before it polls again.
    std::optional<double> pollInterval() const;

private:
    void runQueued();
    // Answers the command; nothing when the answer comes later.
    std::optional<nlohmann::json> execute(const nlohmann::json& command);
    void answer(const nlohmann::json& reply);

    Frontend& frontend_;
    Writer writer_;
    QuitHandler quit_;
    // Lines to run; nothing stands for the end of the input.
    std::deque<std::optional<std::string>> queued_;
    bool waiting_ = false;
    std::optional<double> idleDeadline_;
};

}  // namespace desktop
