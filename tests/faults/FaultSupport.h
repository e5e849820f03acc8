// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Helpers of the fault tests: damaged files, FIFOs that cannot hang a test, a simulated full disk.
#pragma once

#include "WindowFixture.h"

#include "Permissions.h"
#include "raster/ImageFile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faults {

//! True when permission bits do not stop this process, so that a refused-permission case cannot
//! be tried here (see testsupport::permissionBitsBind).
[[nodiscard]] inline bool permissionsIgnored()
{
    return !testsupport::permissionBitsBind();
}

//! Every entry of a folder, hidden ones included: a left-over temporary file shows here.
[[nodiscard]] inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

//! The bytes of a 32-bit BMP file of w x h pixels, lit in the middle.
[[nodiscard]] inline QByteArray bmpBytes(int w, int h)
{
    TBitmap32 b(w, h);
    b.Clear(Color32(40, 40, 40));
    if (w > 0 && h > 0)
        b.SetPixel(w / 2, h / 2, Color32(220, 220, 220));
    const std::string bytes = imagefile::encodeBmp32(b);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(content), content.size());
}

inline void makeFifo(const QString& path)
{
    QVERIFY2(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0, qPrintable(path));
}

//! Watches a FIFO while a test reads a folder holding it. Whoever opens a FIFO for reading waits
//! for a writer; after the deadline this opens it for writing and closes it again, so a reader
//! that got stuck sees an empty file and the test goes on (and fails on unblocked()) instead of
//! hanging.
class FifoUnblocker
{
public:
    explicit FifoUnblocker(const QString& fifo, std::chrono::milliseconds deadline = std::chrono::milliseconds(2000))
        : m_path(QFile::encodeName(fifo).toStdString())
    {
        m_thread = std::thread([this, deadline] {
            const auto until = std::chrono::steady_clock::now() + deadline;
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (std::chrono::steady_clock::now() < until)
                    continue;
                // Succeeds only while a reader is waiting in open(); otherwise ENXIO.
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    m_unblocked.store(true);
                }
            }
        });
    }
    ~FifoUnblocker()
    {
        m_stop.store(true);
        m_thread.join();
    }
    FifoUnblocker(const FifoUnblocker&) = delete;
    FifoUnblocker& operator=(const FifoUnblocker&) = delete;

    //! True when a reader was found waiting on the FIFO and had to be released.
    [[nodiscard]] bool unblocked() const { return m_unblocked.load(); }

private:
    std::string m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unblocked{false};
    std::thread m_thread;
};

//! A full disk, simulated: while it lives, no file of this process may grow beyond `bytes`, and a
//! write past that point fails with EFBIG instead of raising SIGXFSZ. Restores both on the way out.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore
        { };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_signalSaved = ::sigaction(SIGXFSZ, &ignore, &m_savedAction) == 0;
        m_limitSaved = ::getrlimit(RLIMIT_FSIZE, &m_savedLimit) == 0;
        if (!m_signalSaved || !m_limitSaved)
            return;
        rlimit limit = m_savedLimit;
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_limitSaved)
            ::setrlimit(RLIMIT_FSIZE, &m_savedLimit);
        if (m_signalSaved)
            ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    [[nodiscard]] bool active() const { return m_active; }

private:
    struct sigaction m_savedAction
    { };
    rlimit m_savedLimit{};
    bool m_signalSaved = false;
    bool m_limitSaved = false;
    bool m_active = false;
};

} // namespace faults
