#pragma once

#include <algorithm>
#include <cstdint>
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

// The in-progress percentage of a byte count; 0 while the expected size is not
// known, and never outside 0 to 100.
inline double transferPercent(std::int64_t done, std::int64_t expected)
{
    if (expected <= 0)
        return 0;
    return std::clamp(100.0 * static_cast<double>(done) / static_cast<double>(expected), 0.0, 100.0);
}

}  // namespace orvanta
