#include "platform/base/FailureReason.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::Error;
using platform::FileAccess;
using platform::failureReason;
namespace FileError = platform::FileError;

TEST(FailureReasonTest, FileSystemFailuresAreToldInPlainWords)
{
    struct Case {
        Error error;
        FileAccess access;
        const char* reason;
    };
    const Case cases[] = {
        { Error::posix(ENOSPC), FileAccess::Write, "The disk is full." },
        { Error::posix(EDQUOT), FileAccess::Write, "Your disk quota is used up." },
        { Error::posix(EACCES), FileAccess::Write, "You do not have permission to write there." },
        { Error::posix(EPERM), FileAccess::Write, "You do not have permission to write there." },
        { Error::posix(EACCES), FileAccess::Read, "You do not have permission to read this file." },
        { Error::posix(EACCES), FileAccess::Any, "You do not have permission to do this there." },
        { Error::posix(EROFS), FileAccess::Write, "The disk is read-only." },
        { FileError::make(FileError::ReadOnlyFile), FileAccess::Write, "The file is read-only." },
        { Error::posix(ENOENT), FileAccess::Write, "The folder is no longer there." },
        { Error::posix(ENOENT), FileAccess::Read, "The file is no longer there." },
        { Error::posix(ENOENT), FileAccess::Any, "The file or its folder is no longer there." },
        { Error::posix(ENOTDIR), FileAccess::Any, "The folder is no longer there." },
        { Error::posix(ENAMETOOLONG), FileAccess::Write, "The name is too long." },
        { Error::posix(EISDIR), FileAccess::Write, "A folder has that name." },
        { FileError::make(FileError::NotRegularFile), FileAccess::Read, "It is not a regular file." },
        { Error::posix(EEXIST), FileAccess::Write, "Something of that name is already there." },
        { Error::posix(EIO), FileAccess::Read, "The disk could not be read or written." },
        { FileError::make(FileError::FileGone), FileAccess::Write, "The file is no longer there." },
        { FileError::make(FileError::ChangedByAnotherProgram), FileAccess::Write,
            "Another program changed the file since it was opened or last saved here." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureReason(c.error, c.access), c.reason) << c.error.domain() << " " << c.error.code();
}

TEST(FailureReasonTest, OtherFailuresKeepTheirOwnWordsAsASentence)
{
    // A service's refusal is already in the storage's words.
    EXPECT_EQ(failureReason(Error("DropboxErrorDomain", 409, "path/conflict/folder")), "path/conflict/folder.");
    EXPECT_EQ(failureReason(Error("GoogleDriveErrorDomain", 403, "The user has not granted access.")),
        "The user has not granted access.");
    // A number the table does not name falls back to the system's text.
    EXPECT_EQ(failureReason(Error::posix(EDOM)), Error::posix(EDOM).localizedDescription() + ".");
    EXPECT_EQ(failureReason(Error("Elsewhere", 1, "")), "The operation failed.");
    // A service's refusal of a changed or gone file is told in its words,
    // and in the application's when it gave none.
    EXPECT_EQ(failureReason(FileError::onService(FileError::ChangedOnService, "path/conflict/file")),
        "path/conflict/file.");
    EXPECT_EQ(failureReason(FileError::onService(FileError::ChangedOnService, "")),
        "The file changed on its storage service.");
    EXPECT_EQ(failureReason(FileError::make(FileError::GoneFromService)),
        "The file is no longer on its storage service.");
}

// A file error shown as it is (an alert that takes the error's own text)
// reads the same as its reason.
TEST(FailureReasonTest, AFileErrorsTextIsItsReason)
{
    for (auto code : { FileError::ReadOnlyFile, FileError::NotRegularFile, FileError::ChangedByAnotherProgram,
             FileError::FileGone, FileError::ChangedOnService, FileError::GoneFromService }) {
        auto error = FileError::make(code);
        EXPECT_EQ(error.localizedDescription(), failureReason(error)) << code;
    }
}

// A later save is promised only where trying again can pass.
TEST(FailureReasonTest, OnlyPassingCausesMayPassLater)
{
    for (int code : { ENOSPC, EDQUOT, EIO, EBUSY })
        EXPECT_TRUE(platform::failureMayPassLater(Error::posix(code))) << code;
    for (int code : { EACCES, EPERM, EROFS, ENOENT, EISDIR, ENAMETOOLONG })
        EXPECT_FALSE(platform::failureMayPassLater(Error::posix(code))) << code;
    for (auto code : { FileError::ReadOnlyFile, FileError::NotRegularFile, FileError::ChangedByAnotherProgram,
             FileError::FileGone })
        EXPECT_FALSE(platform::failureMayPassLater(FileError::make(code))) << code;
    // A service's failure (a dropped connection, a rate limit) may pass.
    EXPECT_TRUE(platform::failureMayPassLater(Error("DropboxErrorDomain", 503, "Service unavailable")));
}
