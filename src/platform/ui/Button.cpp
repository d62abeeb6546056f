#include "platform/ui/Button.h"

#include "platform/base/Image.h"
#include "platform/ui/TextMetrics.h"

#include <algorithm>

namespace ui {

namespace {

template <class Map>
auto lookup(const Map& map, unsigned state) -> const typename Map::mapped_type*
{
    if (auto it = map.find(state); it != map.end())
        return &it->second;
    // A combined state falls back to its single flags, most telling first.
    for (unsigned flag : {ControlState::Disabled, ControlState::Selected, ControlState::Highlighted}) {
        if (state & flag) {
            if (auto it = map.find(flag); it != map.end())
                return &it->second;
        }
    }
    if (auto it = map.find(ControlState::Normal); it != map.end())
        return &it->second;
    return nullptr;
}

}  // namespace

void Button::setTitle(std::optional<std::string> title, unsigned state)
{
    if (title)
        titles_[state] = std::move(*title);
    else
        titles_.erase(state);
    setNeedsLayout();
}

std::optional<std::string> Button::titleForState(unsigned state) const
{
    if (const auto* t = lookup(titles_, state))
        return *t;
    return std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, unsigned state)
{
    if (color)
        titleColors_[state] = *color;
    else
        titleColors_.erase(state);
}

std::optional<Color> Button::titleColorForState(unsigned state) const
{
    if (const auto* c = lookup(titleColors_, state))
        return *c;
    return std::nullopt;
}

Color Button::currentTitleColor() const
{
    if (auto c = titleColorForState(state()))
        return *c;
    return tintColor();
}

void Button::setImage(std::shared_ptr<platform::Image> image, unsigned state)
{
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
}

std::shared_ptr<platform::Image> Button::imageForState(unsigned state) const
{
    if (const auto* i = lookup(images_, state))
        return *i;
    return nullptr;
}

Size Button::sizeThatFits(Size) const
{
    auto title = currentTitle().value_or("");
    auto image = currentImage();
    double titleWidth = title.empty() ? 0 : TextMetrics::advance(title, font_);
    double imageWidth = image ? image->pointWidth() : 0;
    double gap = titleWidth > 0 && imageWidth > 0 ? 6 : 0;
    double height = std::max(font_.size * 1.2, image ? image->pointHeight() : 0.0);
    return {titleWidth + gap + imageWidth + 2 * kContentPadding, height + 2 * kContentPadding};
}

}  // namespace ui
