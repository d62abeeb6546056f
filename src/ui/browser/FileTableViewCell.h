#pragma once

#include "ui/browser/FileCellAction.h"

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace ui

namespace orvanta {

// A row of the file browser: an icon, a name with its extension in light grey,
// and an action strip that a left swipe uncovers by sliding the main view
// aside. The row decides nothing: whoever configures it gives it three
// callbacks, and each configuration replaces all three.
class FileTableViewCell : public ui::TableViewCell {
public:
    using CanOpenAction = std::function<bool()>;
    using DidCloseAction = std::function<void()>;
    using OnAction = std::function<void(FileCellAction action)>;

    // The two prototypes of the browser table.
    enum class Prototype { File, Provider };
    static constexpr const char* FileCellIdentifier = "FileCell";
    static constexpr const char* ProviderCellIdentifier = "ProviderCell";
    static constexpr double FileStripWidth = 280;
    static constexpr double ProviderStripWidth = 100;

    // Builds the prototype's views, connects the outlets and adds the two swipe
    // recognisers to the content view. The strip starts closed.
    static std::shared_ptr<FileTableViewCell> fromPrototype(Prototype prototype);

    std::string className() const override { return "FileTableViewCell"; }

    std::string fileName() const;
    void setFileName(const std::string& name);

    bool actionOpen() const;
    // At once, without animation.
    void setActionOpen(bool open);
    // Slides the main view back over 0.3 s, then hides the strip.
    void closeActions();

    void cellWasSwipedLeft();
    void cellWasSwipedRight();

    void deleteButtonWasTapped();
    void copyButtonWasTapped();
    void renameButtonWasTapped();
    void shareButtonWasTapped();
    void logOutButtonWasTapped();

    std::shared_ptr<ui::ImageView> image() const { return image_.lock(); }
    void setImage(const std::shared_ptr<ui::ImageView>& image) { image_ = image; }
    const CanOpenAction& canOpenAction() const { return canOpenAction_; }
    void setCanOpenAction(CanOpenAction callback) { canOpenAction_ = std::move(callback); }
    const DidCloseAction& didCloseAction() const { return didCloseAction_; }
    void setDidCloseAction(DidCloseAction callback) { didCloseAction_ = std::move(callback); }
    const OnAction& onAction() const { return onAction_; }
    void setOnAction(OnAction callback) { onAction_ = std::move(callback); }
    std::shared_ptr<ui::Label> label() const { return label_.lock(); }
    void setLabel(const std::shared_ptr<ui::Label>& label) { label_ = label; }
    std::shared_ptr<ui::View> actionsView() const { return actionsView_.lock(); }
    void setActionsView(const std::shared_ptr<ui::View>& view) { actionsView_ = view; }
    std::shared_ptr<ui::View> mainView() const { return mainView_.lock(); }
    void setMainView(const std::shared_ptr<ui::View>& view) { mainView_ = view; }
    std::shared_ptr<ui::LayoutConstraint> mainViewOffset() const { return mainViewOffset_.lock(); }
    void setMainViewOffset(const std::shared_ptr<ui::LayoutConstraint>& c) { mainViewOffset_ = c; }
    std::shared_ptr<ui::LayoutConstraint> actionsViewOffset() const { return actionsViewOffset_.lock(); }
    void setActionsViewOffset(const std::shared_ptr<ui::LayoutConstraint>& c) { actionsViewOffset_ = c; }

private:
    void send(FileCellAction action);
    double stripWidth() const;
    void setOffsets(double main, double actions);

    std::weak_ptr<ui::ImageView> image_;
    CanOpenAction canOpenAction_;
    DidCloseAction didCloseAction_;
    OnAction onAction_;
    std::weak_ptr<ui::Label> label_;
    std::weak_ptr<ui::View> actionsView_;
    std::weak_ptr<ui::View> mainView_;
    std::weak_ptr<ui::LayoutConstraint> mainViewOffset_;
    std::weak_ptr<ui::LayoutConstraint> actionsViewOffset_;
};

}  // namespace orvanta
