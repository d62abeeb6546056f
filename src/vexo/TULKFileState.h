#pragma once

#include "platform/base/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexo {

class VEXODocSession;
using TULKDocSession = VEXODocSession;

// What a session reports to, and reads from, the record of the file it edits.
// The application implements it. Every call arrives on the main thread.
//
// A session calls, in this order over its life: sessionDidLoadFirstPage once,
// when the first page has loaded; sessionDidShowDoc each time its document
// screen appears; sessionDidSaveDoc after each save of the working copy, followed
// by sessionRequestedCopyBackOnCompletion when the user saved and
// requiresCopyBack holds; sessionDidDiscardChanges when the user chose to drop
// the document's changes, just before closing; sessionDidClose once, when the
// document screen closed (after any copy back it asked for has completed).
//
// While requiresCopyBack holds, the working copy holds the only copy of saved
// changes: closing must keep it. Only sessionDidDiscardChanges lets them go.
class TULKFileState {
public:
    using CopyBackCompletion = std::function<void(bool copied)>;

    virtual ~TULKFileState() = default;

    virtual void sessionDidLoadFirstPage(const std::shared_ptr<TULKDocSession>& session) = 0;
    virtual void sessionDidShowDoc(const std::shared_ptr<TULKDocSession>& session) = 0;
    virtual void sessionDidSaveDoc(const std::shared_ptr<TULKDocSession>& session) = 0;
    virtual void sessionRequestedCopyBackOnCompletion(CopyBackCompletion completion) = 0;
    virtual void sessionDidDiscardChanges() = 0;
    virtual void sessionDidClose() = 0;

    // The working copy the session opens and saves.
    virtual std::string absoluteInternalPath() const = 0;
    virtual int docType() const = 0;
    virtual std::string displayPath() const = 0;
    virtual bool isReadonly() const = 0;
    virtual bool requiresCopyBack() const = 0;

    // Why the last copy back did not reach the file; nothing after one that did.
    // A file that another program changed since it was read or last written
    // refuses the copy back with platform::FileError::ChangedByAnotherProgram.
    virtual std::optional<platform::Error> copyBackError() const { return std::nullopt; }
    // Why the user's file cannot be written now (read-only, its folder gone);
    // nothing when a save may reach it.
    virtual std::optional<platform::Error> writeRefusal() const { return std::nullopt; }
    // The user chose to write over the file that another program changed: the
    // next copy back goes ahead.
    virtual void sessionOverwritesChangedFile() { }
    // The last copy back failed because the user's file's storage no longer
    // takes the sign-in: signInAgain asks the user to sign in there, and
    // says whether a sign-in came.
    virtual bool copyBackNeedsSignIn() const { return false; }
    virtual void signInAgain(std::function<void(bool signedIn)> completion) { completion(false); }
};

}  // namespace vexo
