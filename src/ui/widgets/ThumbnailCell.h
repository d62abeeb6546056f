#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace platform {
class Image;
}

namespace ui {
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace ui

namespace orvanta {

// The grid cell of the document panels: a thumbnail fitted into a frame with
// its aspect kept, the document-type icon and the file name with its
// extension in light grey. The file-name styling is shared with the rows of
// the file browser.
class ThumbnailCell : public ui::CollectionViewCell {
public:
    static constexpr const char* ReuseIdentifier = "ThumbCell";
    // Space around the frame inside the cell, and the caption row below it.
    static constexpr double Padding = 10;
    static constexpr double CaptionHeight = 26;
    // Cells narrower than this (a narrow window's grid) give the name more of
    // their width and two lines, so that a whole name always shows.
    static constexpr double SmallCellWidth = 160;

    // The name without its extension in the label's own colour, then "." and
    // the extension in light grey; a name without an extension stays plain.
    // A new value on each call.
    static ui::AttributedString grayExtension(const std::string& fileName);

    // Builds the cell's views and connects the outlets.
    static std::shared_ptr<ThumbnailCell> fromPrototype();

    std::string className() const override { return "ThumbnailCell"; }

    int docType() const { return docType_; }
    // Also shows the type's icon.
    void setDocType(int docType);
    std::shared_ptr<platform::Image> thumbImage() const;
    // Lays the cell out at once, so the thumbnail takes its size now.
    void setThumbImage(std::shared_ptr<platform::Image> image);
    std::string fileName() const;
    void setFileName(const std::string& name);

    void layoutSubviews() override;
    void prepareForReuse() override;
    // Fits the thumbnail into the frame, keeping its aspect; without an image,
    // or with a zero side, the size stays as it is.
    void updateThumbSize();

    // Outlets, held weakly.
    std::weak_ptr<ui::Label> labelView;
    std::weak_ptr<ui::ImageView> docTypeView;
    std::weak_ptr<ui::ImageView> thumbImageView;
    std::weak_ptr<ui::View> frameView;
    std::weak_ptr<ui::LayoutConstraint> thumbImageWidth;
    std::weak_ptr<ui::LayoutConstraint> thumnImageHeight;

private:
    // The constants that differ between the small cells of compact width and
    // the others.
    struct Caption {
        std::weak_ptr<ui::LayoutConstraint> frameBottom;
        std::weak_ptr<ui::LayoutConstraint> iconLeading;
        std::weak_ptr<ui::LayoutConstraint> iconBottom;
        std::weak_ptr<ui::LayoutConstraint> iconWidth;
        std::weak_ptr<ui::LayoutConstraint> iconHeight;
        std::weak_ptr<ui::LayoutConstraint> labelLeading;
        std::weak_ptr<ui::LayoutConstraint> labelTrailing;
        std::weak_ptr<ui::LayoutConstraint> labelHeight;
    };
    void layoutCaption(bool small);

    int docType_ = 0;
    Caption caption_;
};

}  // namespace orvanta
