#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

enum class SizeClass { Unspecified, Compact, Regular };

// Size classes come from the window's size: a width under compactWidthLimit
// points is compact, as is a height under compactHeightLimit points.
struct TraitCollection {
    static constexpr double compactWidthLimit = 600;
    static constexpr double compactHeightLimit = 500;

    SizeClass horizontalSizeClass = SizeClass::Unspecified;
    SizeClass verticalSizeClass = SizeClass::Unspecified;

    static TraitCollection forSize(Size size)
    {
        return {size.width < compactWidthLimit ? SizeClass::Compact : SizeClass::Regular,
            size.height < compactHeightLimit ? SizeClass::Compact : SizeClass::Regular};
    }
    bool operator==(const TraitCollection&) const = default;
};

}  // namespace ui
