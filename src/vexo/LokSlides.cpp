#include "vexo/LokSlides.h"

#include "vexo/LokEngine.h"
#include "vexo/LokEngineDocument.h"
#include "vexo/LokKeys.h"
#include "vexo/LokPayload.h"

#include <algorithm>
#include <cstdlib>

namespace vexo {

namespace {

// A slide holds no more shapes than this that Tab visits.
constexpr int MostShapes = 100;

}  // namespace

bool LokSlides::holdsText(int kind)
{
    // Groups, lines, connectors, dimension lines, pictures, embedded objects,
    // media and tables hold no text of their own.
    static const std::vector<int> textless { 1, 2, 9, 10, 12, 22, 23, 24, 26, 34, 35 };
    return std::find(textless.begin(), textless.end(), kind) == textless.end();
}

std::optional<LokSlides::Shape> LokSlides::selectedShape(const std::string& payload)
{
    auto rects = LokPayload::rectangles(payload.substr(0, payload.find('{')));
    if (rects.empty())
        return std::nullopt;
    Shape shape { rects.front() };
    if (auto kind = payload.find("\"type\":"); kind != std::string::npos)
        shape.kind = std::atoi(payload.c_str() + kind + 7);
    return shape;
}

void LokSlides::toUserView()
{
    auto* doc = document_.doc;
    if (userView_ >= 0 && doc->getView() != userView_)
        doc->setView(userView_);
}

void LokSlides::rememberUserView()
{
    if (document_.type == LOK_DOCTYPE_PRESENTATION)
        userView_ = document_.doc->getView();
}

// Every task runs once the office has taken the input before it, so placing
// a view on another slide never moves a view the office still takes input in.
int LokSlides::slideView(int part)
{
    constexpr std::size_t MostSlideViews = 8;
    auto* doc = document_.doc;
    auto found = std::find_if(slideViews_.begin(), slideViews_.end(), [part](auto& entry) { return entry.first == part; });
    if (found != slideViews_.end()) {
        std::rotate(found, found + 1, slideViews_.end());
        return slideViews_.back().second;
    }
    int view = -1;
    // A view whose slide is no longer known is placed again first.
    auto unplaced = std::find_if(slideViews_.begin(), slideViews_.end(), [](auto& entry) { return entry.first < 0; });
    if (unplaced != slideViews_.end()) {
        view = unplaced->second;
        slideViews_.erase(unplaced);
    } else if (slideViews_.size() < MostSlideViews) {
        view = doc->createView();
        if (view < 0 || view == userView_) {
            toUserView();
            return -1;
        }
    } else {
        view = slideViews_.front().second;
        slideViews_.erase(slideViews_.begin());
    }
    doc->setView(view);
    if (doc->getPart() != part)
        doc->setPart(part);
    toUserView();
    slideViews_.emplace_back(part, view);
    return view;
}

void LokSlides::slidesMoved()
{
    for (auto& entry : slideViews_)
        entry.first = -1;
}

std::optional<LokSlides::Shape> LokSlides::shapeIn(LokCallbackBridge& bridge)
{
    std::string payload;
    {
        std::lock_guard lock(bridge.mutex);
        payload = bridge.shapeSelection;
    }
    return selectedShape(payload);
}

bool LokSlides::takesTyping()
{
    return document_.bridge->textCursorShown || shapeIn(*document_.bridge);
}

// The slide's shapes are visited with Tab in a view made for this, never in
// the user's: Tab, and the Escape that ends a visit, would be typed into a
// text box the user's view edits. The topmost shape that holds text and whose
// frame takes in the point is selected there, and that view, showing the
// same slide, becomes the user's: typing then enters the box.
void LokSlides::tapped(PagePoint point)
{
    if (takesTyping() || finder_)
        return;
    auto* doc = document_.doc;
    if (!finderBridge_) {
        int view = doc->createView();
        if (view < 0 || view == userView_) {
            toUserView();
            return;
        }
        finderView_ = view;
        finderBridge_ = std::make_unique<LokCallbackBridge>();
        doc->registerCallback(&LokCallbackBridge::callback, finderBridge_.get());
    }
    finder_ = std::make_unique<Finder>();
    finder_->part = static_cast<int>(point.page);
    finder_->x = point.x * LokKit::TwipsPerPoint;
    finder_->y = point.y * LokKit::TwipsPerPoint;
    doc->setView(finderView_);
    if (doc->getPart() != finder_->part)
        doc->setPart(finder_->part);
    toUserView();
    // From nothing selected, Tab selects the first shape.
    keyInFinder(27, LokKeys::Escape);
}

// A key in the finding view; what it selected is read once the office has
// taken it.
void LokSlides::keyInFinder(int charCode, int keyCode)
{
    document_.engine->then(
        [this, charCode, keyCode] {
            if (!finder_ || !document_.doc)
                return;
            auto* doc = document_.doc;
            doc->setView(finderView_);
            doc->postKeyEvent(LOK_KEYEVENT_KEYINPUT, charCode, keyCode);
            doc->postKeyEvent(LOK_KEYEVENT_KEYUP, charCode, keyCode);
            toUserView();
            document_.engine->then([this, keyCode] {
                if (!finder_ || !document_.doc)
                    return;
                if (keyCode == LokKeys::Tab) {
                    ++finder_->tabs;
                    visited();
                } else {
                    keyInFinder(9, LokKeys::Tab);
                }
            });
        },
        LokEngine::Kind::Input);
}

void LokSlides::visited()
{
    auto shape = shapeIn(*finderBridge_);
    if (finder_->selecting) {
        if (finder_->tabs - 1 < finder_->match) {
            keyInFinder(9, LokKeys::Tab);
            return;
        }
        if (shape && shape->rect == finder_->seen[finder_->match])
            takeFinderView();
        else
            finder_.reset();
        return;
    }
    // Past the last shape, Tab selects the first again or nothing.
    if (!shape || (!finder_->seen.empty() && shape->rect == finder_->seen.front())
        || static_cast<int>(finder_->seen.size()) >= MostShapes) {
        if (finder_->match < 0) {
            finder_.reset();
            return;
        }
        finder_->tabs = 0;
        finder_->selecting = true;
        keyInFinder(27, LokKeys::Escape);
        return;
    }
    finder_->seen.push_back(shape->rect);
    auto& r = shape->rect;
    if (holdsText(shape->kind) && finder_->x >= r.x && finder_->x <= r.x + r.width && finder_->y >= r.y
        && finder_->y <= r.y + r.height)
        finder_->match = static_cast<int>(finder_->seen.size()) - 1;
    keyInFinder(9, LokKeys::Tab);
}

// The finding view shows the user's slide with the box selected: it becomes
// the user's view, and the user's former view, where the tap went to
// nothing, is where shapes are found next time.
void LokSlides::takeFinderView()
{
    auto* doc = document_.doc;
    auto& bridge = *document_.bridge;
    {
        std::lock_guard lock(finderBridge_->mutex);
        std::lock_guard userLock(bridge.mutex);
        bridge.shapeSelection = finderBridge_->shapeSelection;
        finderBridge_->shapeSelection = "EMPTY";
    }
    bridge.textCursorShown = false;
    std::swap(userView_, finderView_);
    finder_.reset();
    doc->setView(finderView_);
    doc->registerCallback(&LokCallbackBridge::callback, finderBridge_.get());
    doc->setView(userView_);
    doc->registerCallback(&LokCallbackBridge::callback, &bridge);
}

}  // namespace vexo
