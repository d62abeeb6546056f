#include "platform/base/FailureReason.h"

#include "platform/base/Localization.h"

#include <cerrno>
#include <cstring>

namespace platform {

Error FileError::make(Code code)
{
    switch (code) {
    case ReadOnlyFile:
        return Error(Domain, code, localized("The file is read-only."));
    case NotRegularFile:
        return Error(Domain, code, localized("It is not a regular file."));
    case ChangedByAnotherProgram:
        return Error(
            Domain, code, localized("Another program changed the file since it was opened or last saved here."));
    case FileGone:
        return Error(Domain, code, localized("The file is no longer there."));
    case ChangedOnService:
        return Error(Domain, code, localized("The file changed on its storage service."));
    case GoneFromService:
        return Error(Domain, code, localized("The file is no longer on its storage service."));
    }
    return Error(Domain, code, localized("The operation failed."));
}

Error FileError::onService(Code code, const std::string& serviceWords)
{
    if (serviceWords.empty())
        return make(code);
    return Error(Domain, code, serviceWords);
}

namespace {

std::string posixReason(long code, FileAccess access)
{
    switch (code) {
    case ENOSPC:
        return localized("The disk is full.");
    case EDQUOT:
        return localized("Your disk quota is used up.");
    case EACCES:
    case EPERM:
        switch (access) {
        case FileAccess::Read:
            return localized("You do not have permission to read this file.");
        case FileAccess::Write:
            return localized("You do not have permission to write there.");
        case FileAccess::Any:
            break;
        }
        return localized("You do not have permission to do this there.");
    case EROFS:
        return localized("The disk is read-only.");
    case ENOENT:
        switch (access) {
        case FileAccess::Read:
            return localized("The file is no longer there.");
        case FileAccess::Write:
            return localized("The folder is no longer there.");
        case FileAccess::Any:
            break;
        }
        return localized("The file or its folder is no longer there.");
    case ENOTDIR:
        return localized("The folder is no longer there.");
    case ENAMETOOLONG:
        return localized("The name is too long.");
    case EISDIR:
        return localized("A folder has that name.");
    case EEXIST:
    case ENOTEMPTY:
        return localized("Something of that name is already there.");
    case ENXIO:
    case ENODEV:
        return localized("It is not a regular file.");
    case EFBIG:
        return localized("The file is too large.");
    case EIO:
        return localized("The disk could not be read or written.");
    case EMFILE:
    case ENFILE:
        return localized("Too many files are open.");
    case EBUSY:
    case ETXTBSY:
        return localized("The file is in use.");
    case ELOOP:
        return localized("The file is reached through too many links.");
    case EXDEV:
        return localized("The file cannot be moved to another disk.");
    default:
        break;
    }
    return std::string();
}

std::string asSentence(std::string text)
{
    if (text.empty())
        return localized("The operation failed.");
    if (text.back() != '.' && text.back() != '!' && text.back() != '?')
        text += '.';
    return text;
}

}  // namespace

std::string failureReason(const Error& error, FileAccess access)
{
    if (error.domain() == Error::PosixDomain) {
        auto reason = posixReason(error.code(), access);
        if (!reason.empty())
            return reason;
    }
    // A FileError's text is its sentence already, or the service's own words.
    return asSentence(error.localizedDescription());
}

bool failureMayPassLater(const Error& error)
{
    if (error.domain() == FileError::Domain)
        return false;
    if (error.domain() != Error::PosixDomain)
        return true;
    switch (error.code()) {
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EBUSY:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
    case EAGAIN:
    case EINTR:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

}  // namespace platform
