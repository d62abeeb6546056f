/*
 * Checks that LokPayload's readers take payloads in plain-text or JSON form and return empty or
 * default values for fields of another JSON type or for broken JSON. Each row is fed to all four
 * readers, so every payload is checked against rectangles, modifiedStatus, hyperlink and
 * cursorVisible at once. commandValues and the values inside a parsed rectangle are checked after
 * the table.
 */
#include "vexo/LokPayload.h"

#include <gtest/gtest.h>

namespace vexo::test {
namespace {

// Payloads come from the office's thread in the shape its version gives them;
// fields of another JSON type than expected, or broken JSON, read as nothing
// instead of raising on that thread.
TEST(LokPayloadTest, FieldsOfAnotherTypeOrBrokenJsonReadAsNothing)
{
    // rectangles is only a count, modified is nullopt when the payload is no ModifiedStatus
    // report, and link is the text hyperlink returns.
    struct Case {
        const char* payload;
        std::size_t rectangles;
        std::optional<bool> modified;
        const char* link;
        bool cursorVisible;
    };
    // Broken JSON like "{\"rectangle\": \"1, 2" is returned whole as the link and leaves the
    // cursor visible. A numeric visible of 0 still counts as visible. A ModifiedStatus state of 1
    // reads as false, not nullopt, while a non-string commandName gives nullopt.
    const Case cases[] = {
        { "10, 20, 30, 40; 50, 60, 70, 80", 2, std::nullopt, "10, 20, 30, 40; 50, 60, 70, 80", true },
        { "{\"rectangle\": \"1, 2, 3, 4\", \"url\": \"https://a.example\", \"visible\": \"false\"}", 1, std::nullopt,
            "https://a.example", false },
        { "{\"rectangle\": 5, \"url\": 7, \"visible\": false}", 0, std::nullopt, "", false },
        { "{\"rectangle\": [1, 2], \"url\": null, \"visible\": true}", 0, std::nullopt, "", true },
        { "{\"rectangle\": {\"x\": 1}, \"url\": {}, \"visible\": 0}", 0, std::nullopt, "", true },
        { "{\"rectangle\": \"1, 2", 0, std::nullopt, "{\"rectangle\": \"1, 2", true },
        { "EMPTY", 0, std::nullopt, "EMPTY", true },
        { "false", 0, std::nullopt, "false", false },
        { ".uno:ModifiedStatus=true", 0, true, ".uno:ModifiedStatus=true", true },
        { ".uno:ModifiedStatus=false", 0, false, ".uno:ModifiedStatus=false", true },
        { "{\"commandName\": \".uno:ModifiedStatus\", \"state\": \"true\"}", 0, true, "", true },
        { "{\"commandName\": \".uno:ModifiedStatus\", \"state\": true}", 0, true, "", true },
        { "{\"commandName\": \".uno:ModifiedStatus\", \"state\": 1}", 0, false, "", true },
        { "{\"commandName\": 17, \"state\": \"ModifiedStatus\"}", 0, std::nullopt, "", true },
        { "{\"commandName\": [\".uno:ModifiedStatus\"]}", 0, std::nullopt, "", true },
        { "{ModifiedStatus", 0, std::nullopt, "{ModifiedStatus", true },
        { "", 0, std::nullopt, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(LokPayload::rectangles(c.payload).size(), c.rectangles);
        EXPECT_EQ(LokPayload::modifiedStatus(c.payload), c.modified);
        EXPECT_EQ(LokPayload::hyperlink(c.payload), c.link);
        EXPECT_EQ(LokPayload::cursorVisible(c.payload), c.cursorVisible);
    }
    // Only a string commandValues field is returned; a number, null, a non-object, empty text or
    // broken JSON all give "".
    EXPECT_EQ(LokPayload::commandValues("{\"commandValues\": \"0, 0, 1280, 255\"}"), "0, 0, 1280, 255");
    for (const char* reply : { "{\"commandValues\": 3}", "{\"commandValues\": null}", "[1]", "", "{oops" })
        EXPECT_EQ(LokPayload::commandValues(reply), "") << reply;
    // Beyond the count, the string "1, 2, 3, 4" must fill PageRect's four values in that order.
    auto rects = LokPayload::rectangles("{\"rectangle\": \"1, 2, 3, 4\"}");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (PageRect { 1, 2, 3, 4 }));
}

}  // namespace
}  // namespace vexo::test
