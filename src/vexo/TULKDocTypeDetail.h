#pragma once

#include "platform/ui/Color.h"

#include <string>

namespace vexo {

// The icon (an image resource name) and colour of each document type.
class TULKDocTypeDetail {
public:
    static std::string docTypeIcon(int docType);
    static ui::Color docTypeColor(int docType);
};

}  // namespace vexo
