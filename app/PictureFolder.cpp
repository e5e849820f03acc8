// Where a saved picture goes: the stamp of its date and time, then "-2", "-3", ... when taken.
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
    // A save never replaces an earlier picture: a name already taken gets "-2", "-3", ...
    QString path = base + stamp + QStringLiteral(".bmp");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + stamp + QStringLiteral("-%1.bmp").arg(n);
    return path;
}

} // namespace pictures
