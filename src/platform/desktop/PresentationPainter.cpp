#include "platform/desktop/PresentationPainter.h"

#include "platform/desktop/PathShapes.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace desktop {

namespace {

std::shared_ptr<ui::AlertController> alertOfPanel(const ui::View& panel)
{
    auto root = panel.superview();
    return root ? std::dynamic_pointer_cast<ui::AlertController>(root->viewController()) : nullptr;
}

}  // namespace

void PresentationPainter::drawBehind(cairo_t* cr, ui::View& view)
{
    auto controller = view.viewController();
    if (!controller || view.isHidden() || !controller->presentingViewController())
        return;
    auto frame = view.frame();
    switch (controller->modalPresentationStyle()) {
    case ui::ModalPresentationStyle::Popover:
        for (int i = 1; i <= 6; ++i) {
            PathShapes::roundedRect(cr, frame.insetBy({-i + 2.0, -i + 0.0, -i - 4.0, -i + 0.0}), 10 + i);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
            cairo_fill(cr);
        }
        break;
    case ui::ModalPresentationStyle::FormSheet:
    case ui::ModalPresentationStyle::PageSheet:
        if (auto super = view.superview(); super && !(frame == super->bounds())) {
            cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
            cairo_paint(cr);
        }
        break;
    default: break;
    }
}

bool PresentationPainter::isAlertPanel(const ui::View& view)
{
    auto root = view.superview();
    return root && root->className() == "AlertView" && alertOfPanel(view);
}

bool PresentationPainter::isAlertTitle(const ui::View& view)
{
    return view.accessibilityIdentifier() == "alert.title" && view.superview() && isAlertPanel(*view.superview());
}

bool PresentationPainter::isEmphasisedAlertButton(const ui::View& view)
{
    auto panel = view.superview();
    auto alert = panel && isAlertPanel(*panel) ? alertOfPanel(*panel) : nullptr;
    auto action = alert ? alert->actionWithTitle(view.accessibilityLabel()) : nullptr;
    // The one that Return takes stands out.
    return action && action == alert->defaultAction();
}

void PresentationPainter::drawAlertPanel(cairo_t* cr, ui::View& panel)
{
    auto alert = alertOfPanel(panel);
    if (!alert)
        return;
    double width = panel.frame().width();
    for (const auto& sub : panel.subviews()) {
        auto button = std::dynamic_pointer_cast<ui::Button>(sub);
        if (!button || button->isHidden())
            continue;
        auto action = alert->actionWithTitle(button->accessibilityLabel());
        double top = button->frame().y() - 4;
        if (action && action->style() == ui::AlertActionStyle::Cancel) {
            // The cancel action sits apart from the others.
            cairo_set_source_rgba(cr, 0.88, 0.88, 0.9, 1);
            cairo_rectangle(cr, 0, top - 1, width, 3);
        } else {
            cairo_set_source_rgba(cr, 0.8, 0.8, 0.82, 1);
            cairo_rectangle(cr, 0, top, width, 0.5);
        }
        cairo_fill(cr);
        if (button->isHighlighted()) {
            cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
            cairo_rectangle(cr, 0, top + 0.5, width, button->frame().height() + 7.5);
            cairo_fill(cr);
        }
    }
}

}  // namespace desktop
