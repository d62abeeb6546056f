/*
 * Defines the value types for points, sizes, edge insets and rectangles shared by layout and hit
 * testing. Rect adds queries for its edges and centre, and for containment and overlap. It also
 * builds offset and inset copies of itself.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

// Geometry in points. Origins are top left; y grows downwards.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // Edges come from origin plus size, so a negative size puts maxX below minX.
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // A zero or negative width or height counts as empty.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Half-open: the right and bottom edges are outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Empty rects never intersect, and edges that only touch do not count: Rect(0,0,10,10) and
    // Rect(10,0,10,10) give false.
    bool intersects(const Rect& r) const
    {
        return !isEmpty() && !r.isEmpty() && r.minX() < maxX() && minX() < r.maxX() && r.minY() < maxY()
            && minY() < r.maxY();
    }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Width and height are clamped at zero. Example: a 20-wide rect with left 15 and right 10
    // becomes 0 wide, with its x moved by 15.
    Rect insetBy(const EdgeInsets& i) const
    {
        return {origin.x + i.left, origin.y + i.top, std::max(0.0, size.width - i.left - i.right),
            std::max(0.0, size.height - i.top - i.bottom)};
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace ui
