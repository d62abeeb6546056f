#pragma once

#include "platform/base/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

namespace vexo {

class VEXODoc;

// Tells the user about a session's errors with an alert over a screen.
class TULKDocErrorHandler {
public:
    static std::shared_ptr<TULKDocErrorHandler> errorHandlerForViewController(
        const std::shared_ptr<ui::ViewController>& viewController, const std::shared_ptr<VEXODoc>& doc);

    TULKDocErrorHandler(std::weak_ptr<ui::ViewController> viewController, std::weak_ptr<VEXODoc> doc);

    // Presents the alert for the code; nothing when the screen is gone.
    // acknowledged, when given, runs once the user has closed the alert.
    // reason, when given, says why in plain words after the code's message.
    void handlerError(int code, std::function<void()> acknowledged = {},
        const std::optional<platform::Error>& reason = std::nullopt);

    // Saved changes that could not reach the user's file: says which file and
    // why, that the changes are kept, and either that they go there with the
    // next save (when trying again can succeed) or, with a Save As button
    // (when saveAs is given), that they are to be saved as another file.
    // Shown over whatever the screen presents, so that no failure goes unsaid.
    // With signIn, the failure was the storage's sign-in: a Sign In button
    // offers it.
    void handleCopyBackFailure(const std::string& fileName, const std::optional<platform::Error>& reason = {},
        std::function<void()> saveAs = {}, std::function<void()> signIn = {});
    // Another program changed the file since it was opened or last saved:
    // asks whether to write over it, save as another file, or do nothing.
    void askAboutChangedFile(const std::string& fileName, std::function<void()> overwrite,
        std::function<void()> saveAs);
    // The file's cloud service refused the changes because the file changed
    // or went away there (reason: FileError::ChangedOnService or
    // GoneFromService, in the service's words): says so, keeps the changes,
    // and asks whether to save them as another file or overwrite the file.
    void askAboutChangedOnService(const std::string& fileName, const platform::Error& reason,
        std::function<void()> overwrite, std::function<void()> saveAs);
    static bool isChangedOnService(const std::optional<platform::Error>& reason);
    static std::string messageForChangedOnService(const std::string& fileName, const platform::Error& reason);

    // The message for a code: a clear one for each known code, a generic one otherwise.
    static std::string messageForError(int code);
    // The copy-back message for fileName, with the reason when known;
    // keptForName, when given, names the file the next save copies the
    // changes to instead.
    static std::string messageForCopyBackFailure(const std::string& fileName, const std::string& keptForName = {},
        const std::optional<platform::Error>& reason = {});
    // Whether the copy-back failure can pass at a later save of the same file.
    static bool copyBackMayPassLater(const std::optional<platform::Error>& reason);

private:
    std::weak_ptr<ui::ViewController> viewController_;
    std::weak_ptr<VEXODoc> doc_;
};

}  // namespace vexo
