#pragma once

namespace platform {

// The result of comparing the receiver with another value.
enum class ComparisonResult : int {
    OrderedAscending = -1,
    OrderedSame = 0,
    OrderedDescending = 1,
};

template <typename T>
constexpr ComparisonResult compareValues(const T& a, const T& b)
{
    if (a < b)
        return ComparisonResult::OrderedAscending;
    if (b < a)
        return ComparisonResult::OrderedDescending;
    return ComparisonResult::OrderedSame;
}

}  // namespace platform
