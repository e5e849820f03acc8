// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Files that are either written whole or not at all, by path: the preset files, the picture
// recipes, BMP pictures and the benchmarks' files.
#pragma once

#include "base/OutputFile.h"

#include <QByteArray>
#include <QString>

namespace files {

//! A file written aside in its folder and given its name at path only by commit(): until then, and
//! when anything fails or the program stops, a file already at path stays as it was and no part of
//! the new one is left. A link at path keeps pointing where it did, its file getting the bytes; a
//! file replaced keeps its permission bits. It is opened when made, so a folder that cannot take
//! it is told before any work. Every failure throws WriteFailure "Cannot write file "<path>". <reason>".
class AtomicFile
{
public:
    explicit AtomicFile(const QString& path) : m_path(path), m_file(output::resolveOutput(path, false), false) { }

    //! Writes every byte, or throws.
    void write(const char* data, qint64 size) { m_file.write(data, size); }
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    //! Puts the file in place.
    void commit() { m_file.putInPlace(); }

    [[nodiscard]] QIODevice& device() { return m_file.device(); }
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
    output::OutputFile m_file;
};

//! Writes bytes as the whole of the file at path through an AtomicFile; throws as AtomicFile does.
void writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace files
