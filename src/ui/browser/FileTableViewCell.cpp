#include "ui/browser/FileTableViewCell.h"

#include "ui/widgets/AnimationController.h"
#include "ui/widgets/ThumbnailCell.h"

#include "platform/base/Localization.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

constexpr const char* MainViewOffsetIdentifier = "mainViewOffset";
constexpr const char* ActionsViewOffsetIdentifier = "actionsViewOffset";
constexpr double PrototypeWidth = 600;
constexpr double PrototypeHeight = 70;
constexpr double StripButtonWidth = 70;
constexpr double MinimumStripTitleSize = 11;

// Lays the main view and the strip out from the two offset constraints it
// owns: the main view gives up its offset at its right end, so the file's
// icon and name stay in view beside the strip they are the subject of, and
// the strip, parked just beyond the right edge, moves in by its own offset.
class SwipeRowView final : public ui::View {
public:
    using ui::View::View;
    std::string className() const override { return "SwipeRowView"; }

    void layoutSubviews() override
    {
        const ui::Rect b = bounds();
        for (const auto& constraint : constraints()) {
            auto item = constraint->firstItem();
            if (!item)
                continue;
            if (constraint->identifier() == MainViewOffsetIdentifier)
                item->setFrame({ 0, 0, std::max(0.0, b.width() - constraint->constant()), b.height() });
            else if (constraint->identifier() == ActionsViewOffsetIdentifier)
                item->setFrame({ b.width() - constraint->constant(), 0, item->frame().width(), b.height() });
        }
    }
};

struct StripButton {
    const char* title;
    const char* identifier;
    ui::Color color;
    void (FileTableViewCell::*action)();
};

std::vector<StripButton> stripButtons(FileTableViewCell::Prototype prototype)
{
    if (prototype == FileTableViewCell::Prototype::Provider)
        return { { "Log out", "logOutButton", ui::Color::systemRedColor(), &FileTableViewCell::logOutButtonWasTapped } };
    // White titles read at 4.5:1 or more on every one of these.
    return {
        { "Delete", "deleteButton", ui::Color::systemRedColor(), &FileTableViewCell::deleteButtonWasTapped },
        { "Copy", "copyButton", ui::Color::white(0.37), &FileTableViewCell::copyButtonWasTapped },
        { "Rename", "renameButton", ui::Color::darkGrayColor(), &FileTableViewCell::renameButtonWasTapped },
        { "Share", "shareButton", ui::Color::systemBlueColor(), &FileTableViewCell::shareButtonWasTapped },
    };
}

// Every title of the strip shows whole on one line, all in one size: the
// toolkit's, or the largest below it at which the longest title fits its
// button, rather than a word broken across two lines.
void fitStripTitles(ui::View& strip, double buttonWidth)
{
    std::vector<std::shared_ptr<ui::Button>> buttons;
    for (const auto& view : strip.subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view))
            buttons.push_back(button);
    }
    if (buttons.empty())
        return;
    double room = buttonWidth - 2 * ui::Button::kContentPadding;
    auto font = buttons.front()->titleFont();
    auto fits = [&](const ui::Font& candidate) {
        return std::all_of(buttons.begin(), buttons.end(), [&](const std::shared_ptr<ui::Button>& button) {
            return ui::TextMetrics::advance(button->currentTitle().value_or(""), candidate) <= room;
        });
    };
    while (!fits(font) && font.size > MinimumStripTitleSize)
        font = ui::Font::systemFont(font.size - 0.5, font.weight);
    for (const auto& button : buttons)
        button->setTitleFont(font);
}

}  // namespace

std::shared_ptr<FileTableViewCell> FileTableViewCell::fromPrototype(Prototype prototype)
{
    auto cell = std::make_shared<FileTableViewCell>();
    cell->setFrame({ 0, 0, PrototypeWidth, PrototypeHeight });
    auto content = cell->contentView();

    auto row = std::make_shared<SwipeRowView>(content->bounds());
    row->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    row->setClipsToBounds(true);
    content->addSubview(row);

    auto buttons = stripButtons(prototype);
    double stripWidth = prototype == Prototype::Provider ? ProviderStripWidth : FileStripWidth;
    double buttonWidth = stripWidth / static_cast<double>(buttons.size());
    auto strip = std::make_shared<ui::View>(ui::Rect { PrototypeWidth, 0, stripWidth, PrototypeHeight });
    strip->setAccessibilityIdentifier("actionsView");
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto button = std::make_shared<ui::Button>();
        button->setFrame({ buttonWidth * static_cast<double>(i), 0, buttonWidth, PrototypeHeight });
        button->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
        button->setTitle(platform::localized(buttons[i].title));
        button->setTitleColor(ui::Color::whiteColor());
        button->setBackgroundColor(buttons[i].color);
        button->setAccessibilityIdentifier(buttons[i].identifier);
        button->addTarget([weak = std::weak_ptr<FileTableViewCell>(cell), action = buttons[i].action](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        }, ui::ControlEvents::TouchUpInside);
        strip->addSubview(button);
    }
    fitStripTitles(*strip, buttonWidth);
    row->addSubview(strip);

    auto main = std::make_shared<ui::View>(row->bounds());
    main->setBackgroundColor(ui::Color::whiteColor());
    main->setAccessibilityIdentifier("mainView");
    auto icon = std::make_shared<ui::ImageView>();
    icon->setFrame({ 12, (PrototypeHeight - 36) / 2, 36, 36 });
    icon->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    icon->setAccessibilityIdentifier("image");
    main->addSubview(icon);
    auto label = std::make_shared<ui::Label>();
    label->setFrame({ 60, 0, PrototypeWidth - 72, PrototypeHeight });
    label->setAutoresizingMask(ui::Autoresizing::FlexibleSize);
    label->setAccessibilityIdentifier("label");
    main->addSubview(label);
    row->addSubview(main);

    auto mainOffset = ui::LayoutConstraint::make(main, ui::LayoutAttribute::Leading, nullptr,
        ui::LayoutAttribute::NotAnAttribute);
    mainOffset->setIdentifier(MainViewOffsetIdentifier);
    auto stripOffset = ui::LayoutConstraint::make(strip, ui::LayoutAttribute::Leading, nullptr,
        ui::LayoutAttribute::NotAnAttribute);
    stripOffset->setIdentifier(ActionsViewOffsetIdentifier);
    row->addConstraint(mainOffset);
    row->addConstraint(stripOffset);

    cell->setImage(icon);
    cell->setLabel(label);
    cell->setActionsView(strip);
    cell->setMainView(main);
    cell->setMainViewOffset(mainOffset);
    cell->setActionsViewOffset(stripOffset);

    std::weak_ptr<FileTableViewCell> weak = cell;
    auto left = std::make_shared<ui::SwipeGestureRecognizer>();
    left->setDirection(ui::SwipeDirection::Left);
    left->addTarget([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->cellWasSwipedLeft();
    });
    content->addGestureRecognizer(left);
    auto right = std::make_shared<ui::SwipeGestureRecognizer>();
    right->setDirection(ui::SwipeDirection::Right);
    right->addTarget([weak](ui::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->cellWasSwipedRight();
    });
    content->addGestureRecognizer(right);
    return cell;
}

std::string FileTableViewCell::fileName() const
{
    auto shown = label();
    return shown ? shown->text() : std::string();
}

void FileTableViewCell::setFileName(const std::string& name)
{
    if (auto shown = label())
        shown->setAttributedText(ThumbnailCell::grayExtension(name));
}

bool FileTableViewCell::actionOpen() const
{
    auto offset = mainViewOffset();
    return offset && offset->constant() != 0;
}

void FileTableViewCell::setActionOpen(bool open)
{
    double width = open ? stripWidth() : 0;
    setOffsets(width, width);
}

void FileTableViewCell::closeActions()
{
    if (auto offset = mainViewOffset())
        offset->setConstant(0);
    auto content = contentView();
    ui::Animation::animate(StandardAnimationDuration, [content] { content->layoutIfNeeded(); },
        [weak = std::weak_ptr<FileTableViewCell>(selfAs<FileTableViewCell>())](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            // A row opened again while it was sliding back keeps its strip.
            if (self->actionOpen())
                return;
            if (auto offset = self->actionsViewOffset())
                offset->setConstant(0);
        });
}

void FileTableViewCell::cellWasSwipedLeft()
{
    // Copied: answering may reconfigure this row, which replaces the callback.
    auto ask = canOpenAction_;
    auto keepAlive = shared_from_this();
    if (!ask || !ask())
        return;
    double width = stripWidth();
    setOffsets(width, width);
    auto content = contentView();
    ui::Animation::animate(StandardAnimationDuration, [content] { content->layoutIfNeeded(); });
}

void FileTableViewCell::cellWasSwipedRight()
{
    auto close = didCloseAction_;
    if (close)
        close();
}

void FileTableViewCell::deleteButtonWasTapped() { send(FileCellActionDelete); }
void FileTableViewCell::copyButtonWasTapped() { send(FileCellActionCopy); }
void FileTableViewCell::renameButtonWasTapped() { send(FileCellActionRename); }
void FileTableViewCell::shareButtonWasTapped() { send(FileCellActionShare); }
void FileTableViewCell::logOutButtonWasTapped() { send(FileCellActionLogOut); }

void FileTableViewCell::send(FileCellAction action)
{
    auto handler = onAction_;
    auto keepAlive = shared_from_this();
    if (handler)
        handler(action);
}

double FileTableViewCell::stripWidth() const
{
    auto strip = actionsView();
    return strip ? strip->frame().width() : 0;
}

void FileTableViewCell::setOffsets(double main, double actions)
{
    if (auto offset = mainViewOffset())
        offset->setConstant(main);
    if (auto offset = actionsViewOffset())
        offset->setConstant(actions);
}

}  // namespace orvanta
