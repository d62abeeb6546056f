/*
 * Static factories for the help-desk screens' common views, sized against a 1024 by 768 root with
 * a 24-point margin. They build a white root, system-font labels that wrap, blue-titled buttons, a
 * Back button wired to pop its controller, and a shaded notice label. Frames given here are
 * starting places; the screens' columns later set each view's y and, for wrapping labels, its
 * height.
 */
#include "services/helpdesk/ui/HelpDeskLayout.h"

#include "platform/base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace services::helpdesk {

std::shared_ptr<ui::View> HelpDeskLayout::root()
{
    auto root = std::make_shared<ui::View>(ui::Rect { 0, 0, Width, Height });
    root->setBackgroundColor(ui::Color::whiteColor());
    root->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    return root;
}

std::shared_ptr<ui::Label> HelpDeskLayout::label(const std::string& text, ui::Rect frame, double fontSize, bool bold)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFrame(frame);
    label->setFont(bold ? ui::Font::boldSystemFont(fontSize) : ui::Font::systemFont(fontSize));
    // Zero lines marks the label as wrapping, which is what HelpDeskColumn::layout checks before
    // sizing it to its text.
    label->setNumberOfLines(0);
    label->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    return label;
}

std::shared_ptr<ui::Button> HelpDeskLayout::button(const std::string& title, ui::Rect frame,
    const std::string& identifier)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(ui::Color::systemBlueColor());
    button->setFrame(frame);
    button->setAccessibilityIdentifier(identifier);
    return button;
}

std::shared_ptr<ui::Button> HelpDeskLayout::backButton(ui::ViewController& owner)
{
    auto back = button(platform::localized("Back"), { Margin, Margin, 80, 36 }, "backButton");
    // The closure holds the controller only weakly, so the button it sits on cannot keep the
    // controller alive; shared_from_this needs the owner to be held by a shared_ptr already.
    auto weak = std::weak_ptr<ui::ViewController>(std::static_pointer_cast<ui::ViewController>(owner.shared_from_this()));
    back->addTarget([weak](ui::Control&) {
        if (auto self = weak.lock())
            goBack(*self);
    },
        ui::ControlEvents::TouchUpInside);
    return back;
}

bool HelpDeskLayout::goBack(ui::ViewController& owner)
{
    auto self = std::static_pointer_cast<ui::ViewController>(owner.shared_from_this());
    auto navigation = owner.navigationController();
    // A controller that is not on a stack, or that another controller now covers, is left alone,
    // so a late Back or Escape cannot pop a different screen.
    if (!navigation || navigation->topViewController() != self)
        return false;
    navigation->popViewController(true);
    return true;
}

std::shared_ptr<ui::Label> HelpDeskLayout::notice(const std::string& text, double y)
{
    auto notice = label(text, { Margin, y, Width - 2 * Margin, 48 }, 15);
    notice->setTextColor(ui::Color::darkGrayColor());
    notice->setBackgroundColor(ui::Color::rgba(1, 0.96, 0.8));
    notice->setTextInsets({ 10, 12, 10, 12 });
    notice->layer().setCornerRadius(6);
    notice->setAccessibilityIdentifier("helpDeskNotice");
    return notice;
}

std::string HelpDeskLayout::notConfiguredText()
{
    return platform::localized("The help desk is not set up in this copy of Orvanta.");
}

}  // namespace services::helpdesk
