#pragma once

#include "vexo/EngineTypes.h"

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
// selected, and the typing that follows goes nowhere. The office takes each
// key or tap it was given later, on its own thread, and first makes the view
// it was given in the current one again; moving a view to another slide while
// the office still holds input could so move the user's view instead. A
// slide's view is therefore placed only once the input has settled, and
// drawing in a placed view needs no move at all.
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

    // The office takes a tap inside a text box but beside its text for a tap
    // on nothing. As in other presentation programs, the box is taken: see
    // the source.
    void selectShapeAt(PagePoint point);

private:
    struct Shape {
        PageRect rect;  // in twips
        int kind = 0;
    };

    bool shapeSelected();
    std::optional<Shape> selectedShape();
    void tabToNextShape();

    LokEngineDocument& document_;
    int userView_ = -1;
    std::vector<std::pair<int, int>> slideViews_;  // (slide, view), least recently drawn first
};

}  // namespace vexo
