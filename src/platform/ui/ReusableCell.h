#pragma once

#include "platform/ui/View.h"

namespace ui {

// A cell of a table or collection: kept in its view's reuse queue under its
// identifier while not shown. A cell's content goes into contentView.
class ReusableCell : public View {
public:
    ReusableCell();
    void ensureContentView();
    std::string className() const override { return "ReusableCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<View> contentView();

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

    // Called when the cell leaves the reuse queue for another configuration.
    virtual void prepareForReuse();

private:
    friend class ReusableCellPool;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
