#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

/**
 * Where a window with a stored rectangle may open on the screens there are
 * now. `areas` are the usable areas of the screens (without task bars, and
 * without the room the window frame takes, so the rectangles are client
 * areas). The stored rectangle goes to the area it overlaps most, or the
 * nearest one when it overlaps none; its size is cut down to that area (but
 * not below `minimum`), and it is moved just far enough to lie wholly inside.
 * A window larger than the area even at its minimum keeps its top left corner
 * (title bar, menu) inside.
 *
 * Nothing when the stored rectangle is no usable place: no area at all, a size
 * of zero or below, or a size more than four times as large as the largest
 * area (four covers a placement stored at 100 % and read back at 400 %; more
 * is a damaged file, not a changed screen).
 */
std::optional<QRect> FitWindowRect(const QRect& stored, const QList<QRect>& areas, const QSize& minimum);

/** A window's default size on the given area: cut down to it, not below minimum. */
QSize FitWindowSize(const QSize& wanted, const QRect& area, const QSize& minimum);
