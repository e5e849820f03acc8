// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where a saved picture and its recipe go: the stamp of its date and time, then "-2", "-3", ... when taken.
#include "app/PictureFolder.h"

#include "base/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

[[noreturn]] void failWriting(const QString& path, int error)
{
    throw std::runtime_error(QCoreApplication::translate("pictures", "Impossible d'écrire le fichier « %1 » : %2")
                                 .arg(QDir::toNativeSeparators(path), reasonText(error))
                                 .toStdString());
}

//! A file of a save on its way, in folder; a folder that refuses it throws the French message.
std::unique_ptr<files::WholeFile> openTemporary(const QString& folder, const QString& name)
{
    // The hidden name, where the file system has no unnamed files, starts with kTemporaryPrefix.
    try {
        return std::make_unique<files::WholeFile>(QFile::encodeName(folder).toStdString(), name, "save");
    } catch (const files::WriteFailure& e) {
        throw std::runtime_error(folderRefused(folder, e.error() != 0 ? e.error() : EEXIST, false).toStdString());
    }
}

//! Runs step, telling a file's failure in the window's words for the file name.
template <class Step>
auto inFrench(const QString& name, Step step)
{
    try {
        return step();
    } catch (const files::WriteFailure& e) {
        failWriting(name, e.error() != 0 ? e.error() : EIO);
    }
}

} // namespace

void removeStaleTemporaries(const QString& folder, int minAgeSeconds)
{
    const std::string dirPath = QFile::encodeName(folder).toStdString();
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr)
        return;
    const int dfd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    const std::size_t prefixLength = std::strlen(kTemporaryPrefix);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kTemporaryPrefix, prefixLength) != 0)
            continue;
        struct stat st;
        if (::fstatat(dfd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime >= minAgeSeconds)
            ::unlinkat(dfd, entry->d_name, 0);
    }
    ::closedir(dir);
}

QString savePair(const QString& folder, const QDateTime& when, const PictureWriter& picture, const QByteArray& recipe,
                 const std::function<void(const QString&)>& beforePlacing)
{
    removeStaleTemporaries(folder);
    QString path = freePicturePath(folder, when);
    const auto pictureFile = openTemporary(folder, path);
    inFrench(path, [&] {
        picture([&](const void* data, std::size_t size) { pictureFile->write(static_cast<const char*>(data), size); });
    });
    const auto recipeFile = openTemporary(folder, recipePathOf(path));
    inFrench(recipePathOf(path), [&] { recipeFile->write(recipe.constData(), std::size_t(recipe.size())); });

    // The recipe goes in place first and the picture last, so a picture on disk always has its
    // recipe. Neither replaces anything: a name taken by someone else meanwhile moves the pair on.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (attempt > 0)
            path = freePicturePath(folder, when);
        if (beforePlacing)
            beforePlacing(path);
        const QString recipePath = recipePathOf(path);
        if (!inFrench(recipePath,
                      [&] { return recipeFile->place(QFile::encodeName(recipePath).toStdString(), false); }))
            continue;
        bool placed = false;
        try {
            placed = inFrench(path, [&] { return pictureFile->place(QFile::encodeName(path).toStdString(), false); });
        } catch (...) {
            recipeFile->takeBack();
            throw;
        }
        if (placed)
            return path;
        // Taken meanwhile by another save: the recipe goes back aside for the next name.
        recipeFile->takeBack();
    }
    failWriting(path, EEXIST);
}

QString reasonText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QCoreApplication::translate("pictures", "permission refusée");
    case ENOENT: return QCoreApplication::translate("pictures", "le dossier ou l'un de ses parents n'existe pas");
    case ENOTDIR: return QCoreApplication::translate("pictures", "un fichier occupe la place d'un dossier");
    case EROFS: return QCoreApplication::translate("pictures", "système de fichiers en lecture seule");
    case ENOSPC: return QCoreApplication::translate("pictures", "plus de place sur le disque");
    case EFBIG: return QCoreApplication::translate("pictures", "fichier trop grand");
    default: return files::systemReason(error);
    }
}

QString folderRefused(const QString& folder, int error, bool making, const QString& reason)
{
    const QString why = error == 0 && !reason.isEmpty() ? reason : reasonText(error);
    const QString text = making
        ? QCoreApplication::translate("pictures", "Impossible de créer le dossier « %1 » : %2")
        : QCoreApplication::translate("pictures", "Impossible d'écrire dans le dossier « %1 » : %2");
    return text.arg(QDir::toNativeSeparators(folder), why);
}

} // namespace pictures
