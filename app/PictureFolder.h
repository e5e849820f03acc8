// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where a saved picture and its recipe go: a name made of the date and time that never replaces an
// earlier picture.
#pragma once

#include <QDateTime>
#include <QString>

namespace pictures {

//! The local date and time as a picture is named after it: "yyyy-mm-dd-hhnnss".
[[nodiscard]] QString stampOf(const QDateTime& when);

//! The path of a picture saved at when into folder: the stamp + ".bmp", or, when that name is taken,
//! the stamp + "-2.bmp", "-3.bmp", ... whichever is free first. A picture's recipe goes beside it
//! (recipePathOf), so a name is free only when neither the picture nor the recipe of that name exists.
[[nodiscard]] QString freePicturePath(const QString& folder, const QDateTime& when);

//! The recipe beside a saved picture: the same name with ".json" for ".bmp".
[[nodiscard]] QString recipePathOf(const QString& picturePath);

} // namespace pictures
