// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where a saved picture and its recipe go: the stamp of its date and time, then "-2", "-3", ... when taken.
#include "PictureFolder.h"

#include <QFileInfo>

namespace pictures {

QString stampOf(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QString freePicturePath(const QString& folder, const QDateTime& when)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString stamp = stampOf(when);
    // A save never replaces an earlier picture or recipe: a name already taken gets "-2", "-3", ...
    const auto taken = [](const QString& picture) {
        return QFileInfo::exists(picture) || QFileInfo::exists(recipePathOf(picture));
    };
    QString path = base + stamp + QStringLiteral(".bmp");
    for (int n = 2; taken(path); ++n)
        path = base + stamp + QStringLiteral("-%1.bmp").arg(n);
    return path;
}

QString recipePathOf(const QString& picturePath)
{
    const QString bmp = QStringLiteral(".bmp");
    const QString stem = picturePath.endsWith(bmp, Qt::CaseInsensitive) ? picturePath.chopped(bmp.size()) : picturePath;
    return stem + QStringLiteral(".json");
}

} // namespace pictures
