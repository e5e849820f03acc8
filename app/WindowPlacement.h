// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where the main window opens: inside the screen's available area, at its designed size where that
// fits. No window: the main window calls this and its tests check it by table.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace placement {

//! The window's inside (without its frame) and the smallest size it may take.
struct Placement
{
    QRect inside;
    QSize minimum;
    bool operator==(const Placement&) const = default;
};

//! Places a window of size design (its inside), which may not be smaller than minimum, framed by
//! frame, in the screen's available area: centred at its design size where that fits with its
//! frame; otherwise as large as the area allows, down to floor, the minimum lowered to fit too, and
//! kept within the area's top left where even floor does not fit.
[[nodiscard]] Placement placeWindow(QSize design, QSize minimum, QSize floor, const QRect& available,
                                    const QMargins& frame);

} // namespace placement
