// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Files that are either written whole or not at all: the preset files, the picture recipes and
// every file ovix-render writes.
#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace files {

//! A file written under a temporary name beside path and renamed to path only by commit(): until
//! then, and when anything fails or the program stops, a file already at path stays as it was and
//! no part of the new one is left. It is opened when made, so a folder that cannot take it is told
//! before any work. Every failure throws std::runtime_error "Cannot write file "<path>". <reason>".
class AtomicFile
{
public:
    explicit AtomicFile(const QString& path);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    //! Writes every byte, or throws.
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    //! Puts the file in place.
    void commit();

    [[nodiscard]] QIODevice& device() { return m_file; }
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    [[noreturn]] void fail() const;

    QString m_path;
    QSaveFile m_file;
};

//! Writes bytes as the whole of the file at path through an AtomicFile; throws as AtomicFile does.
void writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace files
