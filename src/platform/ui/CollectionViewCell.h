/*
 * Declares the reusable cell type that CollectionView hands out and recycles.
 */
#pragma once

#include "platform/ui/ReusableCell.h"

namespace ui {

class CollectionViewCell : public ReusableCell {
public:
    std::string className() const override { return "CollectionViewCell"; }
};

}  // namespace ui
