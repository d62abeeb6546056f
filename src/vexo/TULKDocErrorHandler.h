#pragma once

#include <functional>
#include <memory>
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
    void handlerError(int code, std::function<void()> acknowledged = {});

    // Saved changes that could not reach the user's file: says which file,
    // and that the changes are kept and go there with the next save. Shown
    // over whatever the screen presents, so that no failure goes unsaid.
    void handleCopyBackFailure(const std::string& fileName);

    // The message for a code: a clear one for each known code, a generic one otherwise.
    static std::string messageForError(int code);
    // The copy-back message for fileName; keptForName, when given, names the
    // file the next save copies the changes to instead.
    static std::string messageForCopyBackFailure(const std::string& fileName, const std::string& keptForName = {});

private:
    std::weak_ptr<ui::ViewController> viewController_;
    std::weak_ptr<VEXODoc> doc_;
};

}  // namespace vexo
