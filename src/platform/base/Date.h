#pragma once

#include <compare>
#include <string>

namespace platform {

// A point in time, as seconds since 1970-01-01 00:00 UTC.
class Date {
public:
    Date() = default;

    static Date now();
    static Date fromSecondsSince1970(double seconds) { return Date(seconds); }

    double secondsSince1970() const { return seconds_; }
    // Positive when this date is later than the other.
    double timeIntervalSince(const Date& other) const { return seconds_ - other.seconds_; }

    // The date alone (no time of day) in the user's local time zone and the short
    // date form of the user's locale ("03/15/24" in the C locale).
    std::string shortDateString() const;

    auto operator<=>(const Date&) const = default;

private:
    explicit Date(double seconds)
        : seconds_(seconds)
    {
    }

    double seconds_ = 0;
};

}  // namespace platform
