#pragma once

#include "vexo/EngineTypes.h"

#include <cstdint>

namespace vexo {

// A page of a document as far as it is known: a page not loaded yet has size 0 x 0.
struct VEXOPage {
    std::int64_t index = 0;
    PageSize size;
    bool loaded = false;
};

}  // namespace vexo
