// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Where a saved picture and its recipe go: the stamp of its date and time, then "-2", "-3", ... when taken.
#include "app/PictureFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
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

QString systemText(int error)
{
    QString text = QString::fromLocal8Bit(std::strerror(error));
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

[[noreturn]] void failWriting(const QString& path, int error)
{
    throw std::runtime_error(QCoreApplication::translate("pictures", "Impossible d'écrire le fichier « %1 » : %2")
                                 .arg(QDir::toNativeSeparators(path), reasonText(error))
                                 .toStdString());
}

//! A temporary file of a save, removed again unless handed over.
struct Temporary
{
    std::string path;
    int fd = -1;
    ~Temporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

//! Opens a new temporary in folder, with the permissions any new file gets (mkstemp's would be the
//! owner's only, and the picture keeps them); a folder that refuses it throws the French message.
void openTemporary(Temporary& t, const QString& folder)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString leaf = QLatin1String(kTemporaryPrefix);
        for (int i = 0; i < 8; ++i)
            leaf += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        std::string path = QFile::encodeName(QDir(folder).filePath(leaf)).toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            t.fd = fd;
            t.path = std::move(path);
            return;
        }
        if (errno != EEXIST)
            throw std::runtime_error(folderRefused(folder, errno, false).toStdString());
    }
    throw std::runtime_error(folderRefused(folder, EEXIST, false).toStdString());
}

void writeAll(Temporary& t, const void* data, std::size_t size, const QString& name)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(t.fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWriting(name, errno);
        }
        p += n;
        size -= std::size_t(n);
    }
}

void finish(Temporary& t, const QString& name)
{
    if (::fsync(t.fd) != 0)
        failWriting(name, errno);
    const int fd = t.fd;
    t.fd = -1;
    if (::close(fd) != 0)
        failWriting(name, errno);
}

//! Gives from the name to without ever replacing a file there: false when to is taken.
bool placeWithoutReplacing(const std::string& from, const std::string& to, const QString& name)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        failWriting(name, errno);
    // A file system without the no-replacing rename: a hard link fails as well on a name taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST)
            return false;
        failWriting(name, errno);
    }
    ::unlink(from.c_str());
    return true;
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
    Temporary pictureFile;
    openTemporary(pictureFile, folder);
    picture([&](const void* data, std::size_t size) { writeAll(pictureFile, data, size, path); });
    finish(pictureFile, path);
    Temporary recipeFile;
    openTemporary(recipeFile, folder);
    writeAll(recipeFile, recipe.constData(), std::size_t(recipe.size()), recipePathOf(path));
    finish(recipeFile, recipePathOf(path));

    // The recipe goes in place first and the picture last, so a picture on disk always has its recipe.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (attempt > 0)
            path = freePicturePath(folder, when);
        if (beforePlacing)
            beforePlacing(path);
        const QString recipePath = recipePathOf(path);
        const std::string recipeName = QFile::encodeName(recipePath).toStdString();
        if (!placeWithoutReplacing(recipeFile.path, recipeName, recipePath))
            continue;
        bool placed = false;
        try {
            placed = placeWithoutReplacing(pictureFile.path, QFile::encodeName(path).toStdString(), path);
        } catch (...) {
            ::rename(recipeName.c_str(), recipeFile.path.c_str());
            throw;
        }
        if (!placed) {
            // Taken meanwhile by another save: the recipe goes back aside for the next name.
            ::rename(recipeName.c_str(), recipeFile.path.c_str());
            continue;
        }
        pictureFile.path.clear();
        recipeFile.path.clear();
        return path;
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
    default: return systemText(error);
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
