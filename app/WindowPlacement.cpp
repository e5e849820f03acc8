// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/WindowPlacement.h"

#include <algorithm>

namespace placement {

Placement placeWindow(QSize design, QSize minimum, QSize floor, const QRect& available, const QMargins& frame)
{
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    if (design.width() <= roomWidth && design.height() <= roomHeight) {
        // Centred as it always was: the frame's corner at the centre less half the inside.
        const QPoint corner = available.center() - QPoint(design.width() / 2, design.height() / 2);
        return {QRect(corner + QPoint(frame.left(), frame.top()), design), minimum};
    }
    const QSize lowest = floor.boundedTo(minimum);
    const QSize least(std::max(lowest.width(), std::min(minimum.width(), roomWidth)),
                      std::max(lowest.height(), std::min(minimum.height(), roomHeight)));
    const QSize size(std::max(least.width(), std::min(design.width(), roomWidth)),
                     std::max(least.height(), std::min(design.height(), roomHeight)));
    // Centred in the room left, never above or left of the area: the title bar and the left edge
    // stay reachable when the window is larger than the screen.
    const int x = available.left() + std::max(0, (roomWidth - size.width()) / 2);
    const int y = available.top() + std::max(0, (roomHeight - size.height()) / 2);
    return {QRect(QPoint(x + frame.left(), y + frame.top()), size), least};
}

} // namespace placement
