#pragma once

#include <functional>

namespace orvanta {

// How a transfer stands. Every transfer reports zero or more times with
// TransferStateInProgress, then exactly once with (100, TransferStateSucceeded)
// or (100, TransferStateFailed), and never again; every report arrives on the
// main queue.
enum TransferState : int {
    TransferStateInProgress = 0,
    TransferStateSucceeded = 1,
    TransferStateFailed = 2,
};

// percent runs from 0 to 100: bytes done over bytes expected.
using TransferProgress = std::function<void(double percent, TransferState state)>;

}  // namespace orvanta
