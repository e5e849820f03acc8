// Where a saved picture goes: a name made of the date and time that never replaces an earlier picture.
#pragma once

#include <QDateTime>
#include <QString>

namespace pictures {

//! The local date and time as a picture is named after it: "yyyy-mm-dd-hhnnss".
[[nodiscard]] QString stampOf(const QDateTime& when);

//! The path of a picture saved at when into folder: the stamp + ".bmp", or, when a file of that name
//! is already there, the stamp + "-2.bmp", "-3.bmp", ... whichever is free first.
[[nodiscard]] QString freePicturePath(const QString& folder, const QDateTime& when);

} // namespace pictures
