#pragma once

#include <memory>

namespace ui {

// Base of views and view controllers: the responder chain and the one first
// responder of the application (the text field that takes typing).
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

protected:
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace ui
