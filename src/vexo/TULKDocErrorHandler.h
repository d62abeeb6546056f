#pragma once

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
    void handlerError(int code);

    // The message for a code: a clear one for each known code, a generic one otherwise.
    static std::string messageForError(int code);

private:
    std::weak_ptr<ui::ViewController> viewController_;
    std::weak_ptr<VEXODoc> doc_;
};

}  // namespace vexo
