#include "vexo/LokEditState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vexo::test {
namespace {

// What the user and the office did, step by step, and whether the document
// then holds edits its file has not received.
TEST(LokEditStateTest, EditsCountAtOnceAndOnlyThoseThatChangedNothingAreTakenBack)
{
    using Step = std::function<void(LokEditState&)>;
    const Step typeInCell = [](LokEditState& state) {
        state.cellTyped(false);
        state.edited();
    };
    const Step escape = [](LokEditState& state) { state.cellEditCancelled(); };
    const Step type = [](LokEditState& state) { state.edited(); };
    const Step saveAll = [](LokEditState& state) { state.saved(state.taken()); };
    const Step officeSaysChanged = [](LokEditState& state) { state.officeReportedModified(true); };
    const Step officeSaysUnchanged = [](LokEditState& state) { state.officeReportedModified(false); };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        bool modified;
    };
    const std::vector<Case> cases {
        { "typing counts before the office has seen it", { type }, true },
        { "a save writes what came before it", { type, saveAll }, false },
        { "a cell edit cancelled on an unchanged document", { typeInCell, typeInCell, escape }, false },
        { "a cell edit cancelled after other edits", { type, typeInCell, escape }, true },
        { "a cell edit cancelled after a save", { type, saveAll, typeInCell, escape }, false },
        { "the office's late word of the cancelled cell's change", { typeInCell, escape, officeSaysChanged }, true },
        { "the office's word of edits counted here already", { type, saveAll, officeSaysChanged }, false },
        { "a change only the office saw", { officeSaysChanged }, true },
        { "the office saying unchanged after typing", { type, officeSaysUnchanged }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LokEditState state;
        for (const auto& step : c.steps)
            step(state);
        EXPECT_EQ(state.isModified(), c.modified);
    }
}

// Typing on a slide outside any text counts at once (a Done right after it
// must ask) and is taken back once the engine finds it went nowhere, unless
// an edit came after it meanwhile.
TEST(LokEditStateTest, TypingThatWentNowhereIsTakenBackUnlessAnotherEditFollowed)
{
    LokEditState alone;
    auto before = alone.edited();
    EXPECT_TRUE(alone.isModified());
    alone.wentNowhere(before);
    EXPECT_FALSE(alone.isModified());

    LokEditState followed;
    before = followed.edited();
    followed.edited();
    followed.wentNowhere(before);
    EXPECT_TRUE(followed.isModified());

    LokEditState afterSave;
    afterSave.edited();
    afterSave.saved(afterSave.taken());
    before = afterSave.edited();
    auto count = afterSave.taken();
    afterSave.wentNowhere(before);
    EXPECT_FALSE(afterSave.isModified());
    afterSave.saved(count);
    EXPECT_FALSE(afterSave.isModified());
}

}  // namespace
}  // namespace vexo::test
