#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// What every benchmark program here measures with.
using Clock = std::chrono::steady_clock;

inline double milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The middle of the values; 0 when there are none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
