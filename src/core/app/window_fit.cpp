#include "app/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t kLargestFactor = 4;

// Rectangles in 64 bits: a damaged file may hold coordinates near the limits
// of int, where right() and bottom() overflow.
struct Span
{
    std::int64_t left;
    std::int64_t top;
    std::int64_t width;
    std::int64_t height;
};

Span spanOf(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

std::int64_t overlap(std::int64_t aStart, std::int64_t aLength, std::int64_t bStart, std::int64_t bLength)
{
    return std::max<std::int64_t>(0, std::min(aStart + aLength, bStart + bLength) - std::max(aStart, bStart));
}

// How far a point lies outside a range, 0 inside it.
std::int64_t gap(std::int64_t start, std::int64_t length, std::int64_t point)
{
    if (point < start) {
        return start - point;
    }
    return point > start + length ? point - (start + length) : 0;
}

// The position that keeps [position, position + length) inside the area, moved as little as possible;
// the area's start when the length does not fit.
std::int64_t placeInside(std::int64_t position, std::int64_t length, std::int64_t start, std::int64_t areaLength)
{
    return std::max(start, std::min(position, start + areaLength - length));
}

} // namespace

std::optional<QRect> FitWindowRect(const QRect& stored, const QList<QRect>& areas, const QSize& minimum)
{
    QList<Span> usable;
    std::int64_t widest = 0;
    std::int64_t tallest = 0;
    for (const QRect& area : areas) {
        if (area.width() > 0 && area.height() > 0) {
            usable.append(spanOf(area));
            widest = std::max<std::int64_t>(widest, area.width());
            tallest = std::max<std::int64_t>(tallest, area.height());
        }
    }
    const Span s = spanOf(stored);
    if (usable.isEmpty() || s.width <= 0 || s.height <= 0 || s.width > kLargestFactor * widest
        || s.height > kLargestFactor * tallest) {
        return std::nullopt;
    }

    // The area that shows most of the window; without any, the one nearest to its centre.
    const Span* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const Span& a : usable) {
        const std::int64_t shown =
            overlap(s.left, s.width, a.left, a.width) * overlap(s.top, s.height, a.top, a.height);
        if (shown > bestOverlap) {
            best = &a;
            bestOverlap = shown;
        }
    }
    if (best == nullptr) {
        const std::int64_t centreX = s.left + s.width / 2;
        const std::int64_t centreY = s.top + s.height / 2;
        std::int64_t bestDistance = 0;
        for (const Span& a : usable) {
            // Both gaps are below 2^33, their squares add up without overflow.
            const std::int64_t dx = gap(a.left, a.width, centreX);
            const std::int64_t dy = gap(a.top, a.height, centreY);
            const std::int64_t distance = dx * dx + dy * dy;
            if (best == nullptr || distance < bestDistance) {
                best = &a;
                bestDistance = distance;
            }
        }
    }

    const std::int64_t width = std::max<std::int64_t>(std::min(s.width, best->width), minimum.width());
    const std::int64_t height = std::max<std::int64_t>(std::min(s.height, best->height), minimum.height());
    // A position far outside every area is clamped first, so it fits into an int below.
    const std::int64_t left = placeInside(s.left, width, best->left, best->width);
    const std::int64_t top = placeInside(s.top, height, best->top, best->height);
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
}

QSize FitWindowSize(const QSize& wanted, const QRect& area, const QSize& minimum)
{
    QSize size = wanted;
    if (area.width() > 0 && area.height() > 0) {
        size = size.boundedTo(area.size());
    }
    return size.expandedTo(minimum);
}
