#include "platform/ui/Responder.h"

namespace ui {

namespace {

std::weak_ptr<Responder>& firstResponderSlot()
{
    static std::weak_ptr<Responder> slot;
    return slot;
}

}  // namespace

Responder::~Responder() = default;

bool Responder::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (auto current = currentFirstResponder(); current && !current->resignFirstResponder())
        return false;
    firstResponderSlot() = weak_from_this();
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    firstResponderSlot().reset();
    didResignFirstResponder();
    return true;
}

bool Responder::isFirstResponder() const
{
    auto current = firstResponderSlot().lock();
    return current && current.get() == this;
}

std::shared_ptr<Responder> Responder::currentFirstResponder()
{
    return firstResponderSlot().lock();
}

void Responder::insertText(const std::string&) {}

void Responder::returnKey()
{
    insertText("\n");
}

bool Responder::moveCaret(CaretMovement, bool)
{
    return false;
}

bool Responder::canPerformEditAction(EditAction) const
{
    return false;
}

void Responder::performEditAction(EditAction) {}

}  // namespace ui
