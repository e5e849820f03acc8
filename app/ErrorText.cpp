// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// What the window says of an error, in its language.
#include "app/ErrorText.h"

#include "app/PictureFolder.h"
#include "base/FileError.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>

namespace errors {

QString fileErrorText(const files::FileError& error)
{
    const QString path = QDir::toNativeSeparators(error.path());
    // The system's reason in the window's language for the common ones, otherwise as it was given.
    const QString reason = error.error() != 0 ? pictures::reasonText(error.error()) : error.reason();
    switch (error.kind()) {
    case files::FileError::CreateFolder:
        // A file standing where a folder should be may be reported as the name being taken.
        return pictures::folderRefused(error.path(), error.error() == EEXIST ? ENOTDIR : error.error(), true,
                                       error.reason());
    case files::FileError::CopyFile:
        return QCoreApplication::translate("errors", "Impossible de copier « %1 » vers « %2 » : %3")
            .arg(path, QDir::toNativeSeparators(error.target()), reason);
    case files::FileError::ReadFile:
        return QCoreApplication::translate("errors", "Impossible de lire le fichier « %1 »").arg(path);
    case files::FileError::WriteFile:
        return QCoreApplication::translate("errors", "Impossible d'écrire dans le fichier « %1 »").arg(path);
    case files::FileError::InvalidName:
        return QCoreApplication::translate("errors",
                                           "Le nom « %1 » ne peut pas être utilisé : un nom d'ovix "
                                           "prédéfini ne peut contenir ni saut de ligne ni « ] ».")
            .arg(error.path());
    }
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception& error)
{
    if (const auto* file = dynamic_cast<const files::FileError*>(&error))
        return fileErrorText(*file);
    return QString::fromUtf8(error.what());
}

} // namespace errors
