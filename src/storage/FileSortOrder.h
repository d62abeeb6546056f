#pragma once

namespace orvanta {

// field * 2 + direction; fields name 0, date 1, type 2, size 3; even ascending,
// odd descending.
enum FileSortOrder : int {
    FileSortOrderNameUp = 0,
    FileSortOrderNameDown = 1,
    FileSortOrderDateUp = 2,
    FileSortOrderDateDown = 3,
    FileSortOrderTypeUp = 4,
    FileSortOrderTypeDown = 5,
    FileSortOrderSizeUp = 6,
    FileSortOrderSizeDown = 7,
};

}  // namespace orvanta
