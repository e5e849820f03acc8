// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "base/AtomicFile.h"

#include <stdexcept>

namespace files {

AtomicFile::AtomicFile(const QString& path) : m_path(path), m_file(path)
{
    // Unbuffered, and written until every byte is in: a buffered QSaveFile takes a short write on a
    // full disk for success and commits a cut file. The next write after a short one fails with the
    // system's reason.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail();
}

void AtomicFile::fail() const
{
    throw std::runtime_error(
        QStringLiteral("Cannot write file \"%1\". %2").arg(m_path, m_file.errorString()).toStdString());
}

void AtomicFile::write(const char* data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0)
            fail();
        done += n;
    }
}

void AtomicFile::commit()
{
    if (!m_file.commit())
        fail();
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace files
