#pragma once

#include "platform/ui/ReusableCell.h"

namespace ui {

class TableViewCell : public ReusableCell {
public:
    std::string className() const override { return "TableViewCell"; }
};

}  // namespace ui
