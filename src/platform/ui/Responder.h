#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

enum class EditAction { Copy, Cut, Paste, SelectAll, Undo };

// Ctrl with plus, minus or zero, or with the wheel: larger, smaller, or back
// to the size that fits.
enum class ZoomChange { In, Out, Reset };

// The keys that move a caret. With extendSelection the far end of the
// selection moves and its anchor stays.
enum class CaretMovement { Left, Right, Up, Down, LineStart, LineEnd, PageUp, PageDown, DocumentStart, DocumentEnd };

// Base of views and view controllers: the responder chain and the one first
// responder of the application (a text field, a document page), which takes
// the keyboard's typing and edit commands.
class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder();

    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Resigns the current first responder first; false when either refuses.
    virtual bool becomeFirstResponder();
    // True also when this is not the first responder.
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    static std::shared_ptr<Responder> currentFirstResponder();

    // Text input: a responder that takes typing says so and receives each
    // piece of it. Return inserts a line break unless the responder acts on it.
    virtual bool canInsertText() const { return false; }
    virtual void insertText(const std::string& text);
    virtual void deleteBackward() {}
    virtual void deleteForward() {}
    // False when the responder has no caret to move.
    virtual bool moveCaret(CaretMovement movement, bool extendSelection);
    virtual void returnKey();
    // Tab: false when the responder leaves it to others.
    virtual bool tabKey() { return false; }

    // Copy, cut, paste and select all from the keyboard or a menu.
    virtual bool canPerformEditAction(EditAction action) const;
    virtual void performEditAction(EditAction action);

    // The escape gesture (the Escape key on a desktop): closes what this
    // responder has open, such as a drawer or a row's actions. False when it
    // has nothing to close.
    virtual bool accessibilityPerformEscape() { return false; }

    // Zooms what the responder shows; `at` is the point (in window
    // coordinates) that stays where it is, such as the one the wheel turned
    // over. False when the responder does not zoom.
    virtual bool zoom(ZoomChange, std::optional<Point> at) { (void)at; return false; }

protected:
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace ui
