// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The numbers the window reads from texts: the whole numbers of its lists and of the preset files,
// and the tint's intensity.
#pragma once

#include <QString>

#include <stdexcept>

namespace numbers {

//! A text read as a decimal integer, the way every whole number of the window is read: blanks around
//! it are ignored and "+10" reads as 10. Throws "'<text>' is not a valid integer value" otherwise.
[[nodiscard]] inline int strToInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::runtime_error(("'" + text + "' is not a valid integer value").toStdString());
    return v;
}

//! A text read as a floating-point number with "." as its decimal separator, whatever the regional
//! settings. Throws "'<text>' is not a valid floating point value" otherwise.
[[nodiscard]] inline double strToFloat(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw std::runtime_error(("'" + text + "' is not a valid floating point value").toStdString());
    return v;
}

} // namespace numbers
