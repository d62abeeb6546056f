#include "vexo/VEXOSlideShowViewController.h"

#include "vexo/BackendDocument.h"
#include "vexo/VEXODoc.h"
#include "vexo/VEXODocSession.h"

#include "platform/base/Image.h"
#include "platform/base/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vexo {

std::shared_ptr<VEXOSlideShowViewController> VEXOSlideShowViewController::viewControllerForSession(
    const std::shared_ptr<VEXODocSession>& session)
{
    if (!session)
        return nullptr;
    auto controller = std::make_shared<VEXOSlideShowViewController>(session);
    controller->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    return controller;
}

VEXOSlideShowViewController::VEXOSlideShowViewController(std::shared_ptr<VEXODocSession> session)
    : session_(std::move(session))
{
}

void VEXOSlideShowViewController::loadView()
{
    auto root = std::make_shared<ui::View>();
    root->setBackgroundColor(ui::Color::blackColor());
    root->setAccessibilityIdentifier("slideShow");
    auto weak = std::weak_ptr<VEXOSlideShowViewController>(selfAs<VEXOSlideShowViewController>());
    // A click anywhere but on the buttons goes on, as in any slide show.
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->next();
    });
    root->addGestureRecognizer(tap);
    slide_ = std::make_shared<ui::ImageView>();
    slide_->setAccessibilityIdentifier("slide");
    root->addSubview(slide_);
    counter_ = std::make_shared<ui::Label>();
    counter_->setAccessibilityIdentifier("slideCounter");
    counter_->setTextColor(ui::Color::whiteColor());
    root->addSubview(counter_);
    auto addButton = [&](const std::string& title, const std::string& identifier, void (VEXOSlideShowViewController::*action)()) {
        auto button = std::make_shared<ui::Button>();
        button->setTitle(platform::localized(title));
        button->setTitleColor(ui::Color::whiteColor());
        button->setAccessibilityIdentifier(identifier);
        button->addTarget([weak, action](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        }, ui::ControlEvents::TouchUpInside);
        root->addSubview(button);
    };
    addButton("Previous", "previousSlideButton", &VEXOSlideShowViewController::previous);
    addButton("Next", "nextSlideButton", &VEXOSlideShowViewController::next);
    addButton("Close", "closeSlideShowButton", &VEXOSlideShowViewController::close);
    setView(root);
}

void VEXOSlideShowViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    becomeFirstResponder();
}

void VEXOSlideShowViewController::viewWillDisappear(bool animated)
{
    resignFirstResponder();
    ui::ViewController::viewWillDisappear(animated);
}

bool VEXOSlideShowViewController::canBecomeFirstResponder() const
{
    return isViewLoaded() && slide_ && slide_->window() != nullptr;
}

void VEXOSlideShowViewController::insertText(const std::string& text)
{
    if (text == " ")
        next();
}

bool VEXOSlideShowViewController::moveCaret(ui::CaretMovement movement, bool)
{
    switch (movement) {
    case ui::CaretMovement::Right:
    case ui::CaretMovement::Down:
    case ui::CaretMovement::PageDown: next(); break;
    case ui::CaretMovement::Left:
    case ui::CaretMovement::Up:
    case ui::CaretMovement::PageUp: previous(); break;
    case ui::CaretMovement::LineStart:
    case ui::CaretMovement::DocumentStart: first(); break;
    case ui::CaretMovement::LineEnd:
    case ui::CaretMovement::DocumentEnd: last(); break;
    }
    return true;
}

bool VEXOSlideShowViewController::accessibilityPerformEscape()
{
    close();
    return true;
}

void VEXOSlideShowViewController::viewDidLayoutSubviews()
{
    auto bounds = view()->bounds();
    constexpr double bar = 44;
    constexpr double gap = 8;
    slideArea_ = ui::Rect(0, 0, bounds.width(), std::max(0.0, bounds.height() - bar));
    fitSlide();
    // The counter, Previous and Next from the left, Close at the right; in a
    // narrow window they share the width so that every one stays inside it.
    std::vector<std::shared_ptr<ui::View>> controls;
    for (auto& subview : view()->subviews()) {
        if (subview != slide_)
            controls.push_back(subview);
    }
    double wanted = 0;
    for (auto& control : controls)
        wanted += control == counter_ ? 120 : 90;
    double room = std::max(0.0, bounds.width() - gap * double(controls.size() + 1));
    double scale = wanted > room && wanted > 0 ? room / wanted : 1;
    double x = gap;
    for (auto& control : controls) {
        double width = (control == counter_ ? 120 : 90) * scale;
        if (control->accessibilityIdentifier() == "closeSlideShowButton")
            x = std::max(x, bounds.width() - gap - width);
        control->setFrame(ui::Rect(x, bounds.height() - bar, width, bar));
        x += width + gap;
    }
    show();
}

// The slide keeps its own proportions, centred with black bars beside or
// above and below it.
void VEXOSlideShowViewController::fitSlide()
{
    auto size = session_->doc()->getPage(current_, nullptr).size;
    if (size.width <= 0 || size.height <= 0 || slideArea_.isEmpty()) {
        slide_->setFrame(slideArea_);
        return;
    }
    double fit = std::min(slideArea_.width() / size.width, slideArea_.height() / size.height);
    double width = size.width * fit;
    double height = size.height * fit;
    slide_->setFrame(ui::Rect(slideArea_.x() + (slideArea_.width() - width) / 2,
        slideArea_.y() + (slideArea_.height() - height) / 2, width, height));
}

void VEXOSlideShowViewController::updatePageCount(std::int64_t pages, bool loadingComplete)
{
    pages_ = pages;
    loadingComplete_ = loadingComplete;
    current_ = std::clamp<std::int64_t>(current_, 0, std::max<std::int64_t>(0, pages_ - 1));
    show();
}

void VEXOSlideShowViewController::next()
{
    goTo(current_ + 1);
}

void VEXOSlideShowViewController::previous()
{
    goTo(current_ - 1);
}

void VEXOSlideShowViewController::first()
{
    goTo(0);
}

void VEXOSlideShowViewController::last()
{
    goTo(pages_ - 1);
}

// Slides not reported yet cannot be shown; a step past either end does nothing.
void VEXOSlideShowViewController::goTo(std::int64_t slide)
{
    if (slide < 0 || slide >= pages_ || slide == current_)
        return;
    current_ = slide;
    show();
}

void VEXOSlideShowViewController::close()
{
    dismissViewController(true);
}

void VEXOSlideShowViewController::show()
{
    if (!slide_)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "%lld / %lld", static_cast<long long>(pages_ ? current_ + 1 : 0),
        static_cast<long long>(pages_));
    counter_->setText(text);
    fitSlide();
    auto size = pixelSize(current_);
    if (!size)
        return;
    auto found = drawn_.find(current_);
    // What shows stays until the slide's own drawing is there.
    if (found != drawn_.end() && found->second.size == *size && found->second.image)
        slide_->setImage(found->second.image);
    draw(current_);
    drawNeighbours();
}

std::optional<std::pair<int, int>> VEXOSlideShowViewController::pixelSize(std::int64_t slide) const
{
    auto size = session_->doc()->getPage(slide, nullptr).size;
    auto frame = slide_ ? slide_->frame() : ui::Rect();
    if (pages_ == 0 || slide < 0 || slide >= pages_ || size.width <= 0 || size.height <= 0 || frame.isEmpty())
        return std::nullopt;
    // At the screen's own pixels: the slide is drawn once, pixel for pixel.
    double fit = std::min(frame.width() / size.width, frame.height() / size.height) * ui::Application::shared().screenScale();
    return std::make_pair(std::max(1, int(std::lround(size.width * fit))), std::max(1, int(std::lround(size.height * fit))));
}

void VEXOSlideShowViewController::draw(std::int64_t slide)
{
    auto size = pixelSize(slide);
    if (!size)
        return;
    auto& drawn = drawn_[slide];
    if (drawn.inFlight || (drawn.size == *size && drawn.image))
        return;
    drawn.inFlight = true;
    drawn.size = *size;
    auto weak = std::weak_ptr<VEXOSlideShowViewController>(selfAs<VEXOSlideShowViewController>());
    session_->doc()->backendDocument().renderPage(slide, size->first, size->second,
        [weak, slide, wanted = *size](std::shared_ptr<platform::Image> image) {
            auto self = weak.lock();
            if (!self)
                return;
            auto found = self->drawn_.find(slide);
            if (found == self->drawn_.end())
                return;
            found->second.inFlight = false;
            // Drawn at a size no longer wanted (the window changed): again.
            if (found->second.size != wanted || !image) {
                if (found->second.size != wanted)
                    self->draw(slide);
                return;
            }
            found->second.image = image;
            if (slide == self->current_)
                self->slide_->setImage(image);
        });
}

void VEXOSlideShowViewController::drawNeighbours()
{
    for (auto entry = drawn_.begin(); entry != drawn_.end();) {
        bool near = entry->first >= current_ - 1 && entry->first <= current_ + 1;
        entry = near || entry->second.inFlight ? std::next(entry) : drawn_.erase(entry);
    }
    draw(current_ + 1);
    draw(current_ - 1);
}

}  // namespace vexo
