#pragma once

namespace orvanta {

// The code a button of a browser row's action strip sends.
enum FileCellAction : int {
    FileCellActionDelete = 0,
    FileCellActionCopy = 1,
    FileCellActionRename = 2,
    FileCellActionShare = 3,
    FileCellActionLogOut = 4,
};

}  // namespace orvanta
