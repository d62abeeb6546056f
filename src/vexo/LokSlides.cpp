#include "vexo/LokSlides.h"

#include "vexo/LokEngineDocument.h"
#include "vexo/LokKeys.h"
#include "vexo/LokPayload.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace vexo {

namespace {

// Kinds of shape (the office's object kinds) that hold no text of their own:
// groups, lines, connectors, dimension lines, pictures, embedded objects,
// media and tables.
bool holdsText(int kind)
{
    static const std::vector<int> textless { 1, 2, 9, 10, 12, 22, 23, 24, 26, 34, 35 };
    return std::find(textless.begin(), textless.end(), kind) == textless.end();
}

}  // namespace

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

int LokSlides::slideView(int part)
{
    constexpr std::size_t MostSlideViews = 8;
    auto* doc = document_.doc;
    auto found = std::find_if(slideViews_.begin(), slideViews_.end(), [part](auto& entry) { return entry.first == part; });
    if (found != slideViews_.end()) {
        std::rotate(found, found + 1, slideViews_.end());
        return slideViews_.back().second;
    }
    document_.typing.settle();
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

bool LokSlides::shapeSelected()
{
    auto& bridge = *document_.bridge;
    std::lock_guard lock(bridge.mutex);
    return !LokPayload::rectangles(bridge.shapeSelection.substr(0, bridge.shapeSelection.find('{'))).empty();
}

bool LokSlides::takesTyping()
{
    return document_.bridge->textCursorShown || shapeSelected();
}

std::optional<LokSlides::Shape> LokSlides::selectedShape()
{
    auto& bridge = *document_.bridge;
    std::string payload;
    {
        std::lock_guard lock(bridge.mutex);
        payload = bridge.shapeSelection;
    }
    auto rects = LokPayload::rectangles(payload.substr(0, payload.find('{')));
    if (rects.empty())
        return std::nullopt;
    Shape shape { rects.front() };
    if (auto kind = payload.find("\"type\":"); kind != std::string::npos)
        shape.kind = std::atoi(payload.c_str() + kind + 7);
    return shape;
}

void LokSlides::tabToNextShape()
{
    auto& bridge = *document_.bridge;
    int before = bridge.shapeReports.load();
    document_.typing.key(9, LokKeys::Tab);
    auto deadline = LokTyping::Clock::now() + std::chrono::seconds(1);
    while (LokTyping::Clock::now() < deadline && bridge.shapeReports.load() == before)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The slide's shapes are visited with Tab, and the topmost one that holds
// text and whose frame takes in the point is selected, for typing to enter.
void LokSlides::selectShapeAt(PagePoint point)
{
    document_.typing.settle();
    if (takesTyping())
        return;
    double x = point.x * LokKit::TwipsPerPoint, y = point.y * LokKit::TwipsPerPoint;
    constexpr int MostShapes = 100;
    std::vector<PageRect> seen;
    int match = -1;
    for (int visit = 0; visit < MostShapes; ++visit) {
        tabToNextShape();
        auto shape = selectedShape();
        // Past the last shape, Tab selects the first again or nothing.
        if (!shape || (!seen.empty() && shape->rect == seen.front()))
            break;
        seen.push_back(shape->rect);
        auto& r = shape->rect;
        if (holdsText(shape->kind) && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height)
            match = static_cast<int>(seen.size()) - 1;
    }
    // From nothing selected, Tab selects the first shape.
    document_.typing.key(27, LokKeys::Escape);
    if (match < 0)
        return;
    for (int visit = 0; visit <= match; ++visit)
        tabToNextShape();
    auto shape = selectedShape();
    if (!shape || shape->rect != seen[match])
        document_.typing.key(27, LokKeys::Escape);
}

}  // namespace vexo
