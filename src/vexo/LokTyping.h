#pragma once

#include "vexo/LokCallbackBridge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexo {

class LokEngineDocument;

// Keys and typing into the user's view of a document, and waiting for the
// office to have taken them. Engine thread only.
class LokTyping {
public:
    using Clock = LokCallbackBridge::Clock;

    explicit LokTyping(LokEngineDocument& document)
        : document_(document)
    {
    }

    // Posts a key and waits for what it did (see the source).
    void key(int charCode, int keyCode);
    // Types the characters, a new line as Return and a tab as Tab; true when
    // there were characters, which are not awaited here.
    bool typeCharacters(const std::vector<std::uint32_t>& points);

    // Key and paste events run later on the office's own thread. Before reading
    // the document, wait until its callbacks have been quiet for a moment, so
    // that what was typed is in it.
    void settle();
    // Input was posted that settle() waits for.
    void inputPosted() { inputPending_ = true; }

    // What the office has reported so far: where the cursor was last
    // reported, and how many times part of the pages was redrawn.
    struct Reports {
        std::string cursor;
        int redraws = 0;
    };
    Reports reports();

    // Typing the office has not reported drawn yet: the count of redraws it
    // was typed at, and until when it is awaited (see LokDocument::typeText).
    struct Undrawn {
        int redrawsBefore = 0;
        Clock::time_point deadline;
    };
    std::optional<Undrawn> undrawn;

    // Whether the office has redrawn pages since the typing not yet drawn
    // and paused its reports since, or that typing is awaited no longer.
    // When mayWait, waits a few milliseconds for that.
    bool typingDrawn(bool mayWait);

private:
    void awaitReport(const Reports& before, bool moves, Clock::time_point deadline);

    LokEngineDocument& document_;
    bool inputPending_ = false;
};

}  // namespace vexo
