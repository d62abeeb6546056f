#pragma once

#include "vexo/EngineTypes.h"
#include "vexo/LokCallbackBridge.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexo {

class LokEngineDocument;

// A presentation's views and shapes. Engine thread only.
//
// A presentation's slides other than the one shown are drawn in views of
// their own, one per slide: showing another slide in the user's view, even
// for a moment, ends the editing of a text box there and drops the shape
// selected, and the typing that follows goes nowhere.
class LokSlides {
public:
    explicit LokSlides(LokEngineDocument& document)
        : document_(document)
    {
    }

    // Input goes to the user's view.
    void toUserView();
    void rememberUserView();
    int userView() const { return userView_; }

    // The view that shows the slide, placed there if none does yet; -1 when
    // the office makes no view.
    int slideView(int part);
    // Slides were added or removed: the views drawing them are placed again
    // when next drawn.
    void slidesMoved();

    // Whether typing on the shown slide goes anywhere: into text being
    // edited, or into the selected shape, which the office then enters.
    bool takesTyping();

    // After a tap at the point of the shown slide, once the office has taken
    // it: the office takes a tap inside a text box but beside its text for a
    // tap on nothing. As in other presentation programs, the box is taken
    // then: see the source.
    void tapped(PagePoint point);

    // Whether a shape of this kind (the office's object kinds) holds text.
    static bool holdsText(int kind);

    struct Shape {
        PageRect rect;  // in twips
        int kind = 0;
    };
    // The selected shape of a graphic selection report, if any.
    static std::optional<Shape> selectedShape(const std::string& payload);

    // The office may report to the finding view until the document closes.
    void close()
    {
        finder_.reset();
        finderBridge_.reset();
    }

private:
    // Finding the shape at a point.
    struct Finder {
        int part = 0;
        double x = 0;
        double y = 0;
        std::vector<PageRect> seen;
        int match = -1;
        // Tabs since the visit began; in the second round, the shape found is being selected.
        int tabs = 0;
        bool selecting = false;
    };

    std::optional<Shape> shapeIn(LokCallbackBridge& bridge);
    void keyInFinder(int charCode, int keyCode);
    void visited();
    void selectMatch();
    void endFinding();
    void takeFinderView();

    LokEngineDocument& document_;
    int userView_ = -1;
    std::vector<std::pair<int, int>> slideViews_;  // (slide, view), least recently drawn first
    std::unique_ptr<Finder> finder_;
    // The view shapes are found in, kept until the document closes (the
    // office keeps a closed view's window as the one with the focus, and a
    // PDF export then fails on it), and its callbacks.
    int finderView_ = -1;
    std::unique_ptr<LokCallbackBridge> finderBridge_;
};

}  // namespace vexo
