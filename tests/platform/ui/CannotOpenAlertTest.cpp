#include "platform/ui/CannotOpenAlert.h"

#include "platform/base/FailureReason.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"

#include <gtest/gtest.h>

#include <cerrno>

// The alert names the file, adds the reason in plain words when there is one,
// and is dismissed with its one action.
TEST(CannotOpenAlertTest, NamesTheFileAndTellsWhyWhenKnown)
{
    struct Case {
        std::optional<platform::Error> why;
        std::string message;
    };
    const Case cases[] = {
        { platform::Error::posix(EACCES),
            "\u201cLetter.docx\u201d could not be opened. You do not have permission to read this file." },
        { platform::FileError::make(platform::FileError::NotRegularFile),
            "\u201cLetter.docx\u201d could not be opened. It is not a regular file." },
        { std::nullopt, "\u201cLetter.docx\u201d could not be opened." },
    };
    for (const auto& c : cases) {
        auto alert = ui::cannotOpenAlert("/home/someone/Documents/Letter.docx", c.why);
        EXPECT_EQ(alert->title(), "Cannot open document");
        EXPECT_EQ(alert->message(), c.message);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), "Dismiss");
    }
}
