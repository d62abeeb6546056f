#pragma once

#include "platform/base/Error.h"

#include <string>

namespace platform {

// Failures of the file system that no errno number names, in a domain of
// their own so that the sentence below can tell them apart.
namespace FileError {
inline constexpr const char* Domain = "OrvantaFileErrorDomain";
enum Code : long {
    // The file's mode refuses writing, though the folder may take new files.
    ReadOnlyFile = 1,
    // A device, a pipe or a socket: nothing a document can be read from or saved to.
    NotRegularFile = 2,
    // Another program changed or replaced the file since this one last read
    // or wrote it; writing now would throw that change away.
    ChangedByAnotherProgram = 3,
    // The file this program read is gone from its folder (deleted or moved
    // away by another program), though the folder is there.
    FileGone = 4,
    // A cloud service refused to take the file because it changed there
    // since this program last read or wrote it (another revision, a name
    // now in use); the error's text carries the service's own words.
    ChangedOnService = 5,
    // The file is no longer on its cloud service; the text carries the
    // service's words.
    GoneFromService = 6,
};
// The error with its plain-word sentence as its text.
Error make(Code code);
// One of the service codes above with the service's words as its text.
Error onService(Code code, const std::string& serviceWords);
}  // namespace FileError

// What the failed operation was doing, so that a refusal reads right.
enum class FileAccess { Any, Read, Write };

// One short sentence in plain words, for an alert, saying why a file-system
// operation failed: "The disk is full.", "You do not have permission to write
// there.", ... Errors of the POSIX domain are put in the application's words
// through the string table; a FileError's text is such a sentence already,
// and an error of any other domain (a service's refusal) keeps its own text,
// which is already the storage's words for it. Never empty.
std::string failureReason(const Error& error, FileAccess access = FileAccess::Any);

// Whether trying the same operation again later can succeed without the user
// choosing another place: a full disk can be freed, a service can come back;
// a refused permission, a read-only file or a folder that is gone stay so.
bool failureMayPassLater(const Error& error);

}  // namespace platform
