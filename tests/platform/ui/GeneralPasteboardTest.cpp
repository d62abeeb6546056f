#include "platform/ui/Pasteboard.h"
#include "platform/ui/PasteboardBackend.h"

#include <gtest/gtest.h>

namespace {

// A desktop clipboard that another program can write to behind our back.
class SharedClipboard : public ui::PasteboardBackend {
public:
    std::optional<std::string> string() override { return text; }
    void setString(const std::string& value) override { text = value; }
    bool hasString() override
    {
        ++hasStringCalls;
        return text.has_value();
    }

    std::optional<std::string> text;
    int hasStringCalls = 0;
};

class GeneralPasteboardTest : public testing::Test {
protected:
    void SetUp() override { general().setBackend(clipboard); }
    void TearDown() override { general().setBackend(nullptr); }

    static ui::Pasteboard& general() { return ui::Pasteboard::generalPasteboard(); }
    std::shared_ptr<SharedClipboard> clipboard = std::make_shared<SharedClipboard>();
};

}  // namespace

TEST_F(GeneralPasteboardTest, TheCountFollowsCopiesMadeInOtherPrograms)
{
    auto start = general().changeCount();
    EXPECT_EQ(general().changeCount(), start) << "reading alone changes nothing";

    general().setString("ours");
    EXPECT_EQ(general().changeCount(), start + 1);

    clipboard->text = "copied in another program";
    EXPECT_EQ(general().changeCount(), start + 2);
    EXPECT_EQ(general().changeCount(), start + 2) << "one change counts once";

    clipboard->text.reset();
    EXPECT_EQ(general().changeCount(), start + 3) << "a cleared clipboard is a change too";
}

TEST_F(GeneralPasteboardTest, HasStringsAsksTheStoreWithoutFetchingTheText)
{
    clipboard->text = "x";
    EXPECT_TRUE(general().hasStrings());
    EXPECT_EQ(clipboard->hasStringCalls, 1);
}
