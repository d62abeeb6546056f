#include "vexo/LokTyping.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokKeys.h"

#include <algorithm>
#include <thread>

namespace vexo {

namespace {

// The office sends what one key did in several reports a few milliseconds
// apart; this long without one ends them.
constexpr long ReportPauseMs = 8;

}  // namespace

void LokTyping::settle()
{
    if (!inputPending_ || !document_.doc)
        return;
    inputPending_ = false;
    auto& bridge = *document_.bridge;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    while (Clock::now() < deadline && LokCallbackBridge::nowMs() - bridge.lastCallbackMs.load() < 200)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

LokTyping::Reports LokTyping::reports()
{
    auto& bridge = *document_.bridge;
    std::lock_guard lock(bridge.mutex);
    return { bridge.cursor, bridge.redraws };
}

// Waits, at most until the deadline, for the office's report of a key:
// the cursor reported somewhere new, or for a key that edits, part of the
// pages redrawn; then for the rest of that report, which the office sends
// in parts, until a short pause.
void LokTyping::awaitReport(const Reports& before, bool moves, Clock::time_point deadline)
{
    auto& bridge = *document_.bridge;
    bool reported = bridge.waitUntil(deadline, [&] {
        return bridge.cursor != before.cursor || (!moves && bridge.redraws > before.redraws);
    });
    while (reported && Clock::now() < deadline && LokCallbackBridge::nowMs() - bridge.lastCallbackMs.load() < ReportPauseMs)
        bridge.waitUntil(Clock::now() + std::chrono::milliseconds(ReportPauseMs), [] { return false; });
}

void LokTyping::key(int charCode, int keyCode)
{
    document_.slides.toUserView();
    auto before = reports();
    document_.doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, charCode, keyCode);
    document_.doc->postKeyEvent(LOK_KEYEVENT_KEYUP, charCode, keyCode);
    inputPending_ = true;
    // The office takes keys in batches; a movement or deletion that
    // arrives in the same batch as the next key can act on the text as it
    // was before (a Down then lost, a Delete done twice). So the next key
    // waits for the office's report of what this one did. A key that
    // changes nothing (Left at the start) is reported by nothing, hence
    // the bound. Characters go on at once (see typeCharacters).
    if (keyCode != 0) {
        bool moves = charCode == 0 && (keyCode & ~(LokKeys::Shift | LokKeys::Control)) != LokKeys::Delete;
        awaitReport(before, moves, Clock::now() + std::chrono::milliseconds(250));
    }
}

bool LokTyping::typeCharacters(const std::vector<std::uint32_t>& points)
{
    bool characters = false;
    for (auto point : points) {
        if (point == '\n') {
            key(13, LokKeys::Return);
        } else if (point == '\t') {
            key(9, LokKeys::Tab);
        } else {
            key(static_cast<int>(point), 0);
            characters = true;
        }
    }
    return characters;
}

bool LokTyping::typingDrawn(bool mayWait)
{
    if (!undrawn || Clock::now() >= undrawn->deadline)
        return true;
    auto& bridge = *document_.bridge;
    int redrawsBefore = undrawn->redrawsBefore;
    constexpr long QuietMs = 30;
    constexpr long MostWaitMs = 5;
    bool drawn = reports().redraws > redrawsBefore;
    long quietMs = static_cast<long>(LokCallbackBridge::nowMs() - bridge.lastCallbackMs.load());
    if (drawn && quietMs >= QuietMs)
        return true;
    if (mayWait) {
        auto wait = std::chrono::milliseconds(drawn ? std::clamp(QuietMs - quietMs, 1L, MostWaitMs) : MostWaitMs);
        bridge.waitUntil(Clock::now() + wait, [&] { return !drawn && bridge.redraws > redrawsBefore; });
    }
    return false;
}

}  // namespace vexo
