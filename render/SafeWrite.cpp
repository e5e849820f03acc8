// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Files written aside and given their name last; devices and descriptors written into.
#include "render/SafeWrite.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output {

namespace {

bool g_closed[3] = {false, false, false};

std::string bytesOf(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

[[noreturn]] void refuseName(const QString& name, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(name, reason).toStdString());
}

[[noreturn]] void refuseName(const QString& name, int error)
{
    refuseName(name, systemReason(error));
}

//! The folder part and the last part of a path as written: "a/b" gives "a" and "b", "b" gives
//! "." and "b", "/b" gives "/" and "b".
std::pair<std::string, std::string> splitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    std::string folder = path.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return {folder.empty() ? "/" : folder, path.substr(slash + 1)};
}

std::string realPath(const std::string& path, int& error)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = errno;
        return {};
    }
    std::string text(resolved);
    std::free(resolved);
    error = 0;
    return text;
}

//! The descriptor a name stands for: "-" and /dev/stdout are 1, /dev/stderr 2, /dev/stdin 0,
//! /dev/fd/N and /proc/self/fd/N are N; -1 for any other name.
int descriptorOf(const QString& name)
{
    if (name == QLatin1String("-") || name == QLatin1String("/dev/stdout"))
        return 1;
    if (name == QLatin1String("/dev/stderr"))
        return 2;
    if (name == QLatin1String("/dev/stdin"))
        return 0;
    static const QRegularExpression numbered(QStringLiteral("^/(dev|proc/self)/fd/([0-9]{1,6})$"));
    const QRegularExpressionMatch m = numbered.match(name);
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}

QString streamName(int fd)
{
    return fd == 0 ? QStringLiteral("standard input")
        : fd == 1  ? QStringLiteral("standard output")
        : fd == 2  ? QStringLiteral("standard error")
                   : QStringLiteral("descriptor %1").arg(fd);
}

void identify(Target& t, const struct stat& st)
{
    t.exists = true;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    t.mode = st.st_mode;
}

Target descriptorTarget(const QString& name, int fd)
{
    Target t;
    t.name = name;
    t.kind = Target::Kind::Descriptor;
    t.descriptor = fd;
    struct stat st
    { };
    if ((fd <= 2 && standardStreamClosed(fd)) || ::fstat(fd, &st) != 0) {
        if (name == QLatin1String("-"))
            throw std::runtime_error("Cannot write to standard output. It is closed");
        refuseName(name, QStringLiteral("It stands for %1, which is closed").arg(streamName(fd)));
    }
    identify(t, st);
    return t;
}

//! The name a file system allows in folder, at most.
long nameMax(const std::string& folder)
{
    errno = 0;
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

bool procFdWorks()
{
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

mode_t processUmask()
{
    // Read once, before any thread runs: umask can only be read by setting it.
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

//! A hidden name in folder for a file on its way to its own name; short, so that a final name at
//! the file system's longest never makes it too long.
std::string hiddenName(const std::string& folder)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned start = std::random_device{}();
    char text[48];
    std::snprintf(text, sizeof text, ".ovix-render-%08x%04x.tmp", start ^ static_cast<unsigned>(::getpid()),
                  counter++ & 0xFFFFu);
    return (folder == "/" ? "/" : folder + "/") + text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Standard streams
// ---------------------------------------------------------------------------------------------

void guardStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        g_closed[fd] = true;
        // open gives the lowest free number: this one.
        const int filler = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (filler >= 0 && filler != fd)
            ::close(filler);
    }
    (void)processUmask();
}

bool standardStreamClosed(int fd)
{
    return fd >= 0 && fd <= 2 && g_closed[fd];
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// ---------------------------------------------------------------------------------------------
// Targets
// ---------------------------------------------------------------------------------------------

bool Target::sameAs(const Target& other) const
{
    if (exists && other.exists)
        return dev == other.dev && ino == other.ino;
    if (!exists && !other.exists && isFile() && other.isFile())
        return path() == other.path();
    return false;
}

Target resolveOutput(const QString& name)
{
    if (const int fd = descriptorOf(name); fd >= 0)
        return descriptorTarget(name, fd);
    Target t;
    t.name = name;
    const std::string path = bytesOf(name);
    struct stat st
    { };
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            refuseName(name, errno);
        auto [folder, leaf] = splitPath(path);
        // The frames of a turntable share their folder: it is resolved once for them all.
        static std::string lastFolder;
        static std::string lastResolved;
        static long lastNameMax = 0;
        int error = 0;
        if (folder != lastFolder || lastResolved.empty()) {
            lastFolder.clear();
            lastResolved = realPath(folder, error);
            if (error == 0 && ::stat(lastResolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                lastFolder = folder;
                lastNameMax = nameMax(lastResolved);
            }
        }
        const std::string resolved = lastResolved;
        if (error == ENOENT)
            refuseName(name, QStringLiteral("The folder \"%1\" does not exist").arg(QFile::decodeName(folder.c_str())));
        if (error == ENOTDIR || (error == 0 && lastFolder.empty()))
            refuseName(name, QStringLiteral("\"%1\" is not a folder").arg(QFile::decodeName(folder.c_str())));
        if (error != 0)
            refuseName(name, error);
        if (static_cast<long>(leaf.size()) > lastNameMax || resolved.size() + leaf.size() + 1 >= PATH_MAX)
            refuseName(name, ENAMETOOLONG);
        t.kind = Target::Kind::NewFile;
        t.folder = resolved;
        t.leaf = leaf;
        return t;
    }
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        refuseName(
            name, errno == ENOENT ? QStringLiteral("It is a link to a file that does not exist") : systemReason(errno));
    identify(t, st);
    if (S_ISDIR(st.st_mode))
        refuseName(name, QStringLiteral("It is a folder"));
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        t.kind = Target::Kind::Device;
        t.device = path;
        return t;
    }
    if (!S_ISREG(st.st_mode))
        refuseName(name,
                   S_ISBLK(st.st_mode) ? QStringLiteral("It is a block device, which ovix-render never writes")
                                       : QStringLiteral("It is a socket"));
    int error = 0;
    const std::string resolved = realPath(path, error);
    if (error != 0)
        refuseName(name, error);
    auto [folder, leaf] = splitPath(resolved);
    t.kind = Target::Kind::ExistingFile;
    t.folder = folder;
    t.leaf = leaf;
    return t;
}

Target identifyInput(const QString& name)
{
    Target t;
    t.name = name;
    struct stat st
    { };
    const int fd = name == QLatin1String("-") ? 0 : descriptorOf(name);
    if (fd >= 0) {
        t.kind = Target::Kind::Descriptor;
        t.descriptor = fd;
        if (!(fd <= 2 && standardStreamClosed(fd)) && ::fstat(fd, &st) == 0)
            identify(t, st);
        return t;
    }
    if (::stat(bytesOf(name).c_str(), &st) == 0) {
        identify(t, st);
        t.kind = S_ISREG(st.st_mode) ? Target::Kind::ExistingFile : Target::Kind::Device;
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// The device Qt's writers write through
// ---------------------------------------------------------------------------------------------

//! A descriptor as a QIODevice: every byte written (a short write goes on until done or failed),
//! the first failure kept with its errno. A file is random access through pwrite and pread, at
//! the device's position, as TIFF's writer needs; a stream is written in order.
class OutputFile::Device : public QIODevice
{
public:
    Device(int fd, bool stream) : m_fd(fd), m_stream(stream)
    {
        QIODevice::open(stream ? QIODevice::WriteOnly | QIODevice::Unbuffered
                               : QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    [[nodiscard]] bool isSequential() const override { return m_stream; }
    [[nodiscard]] qint64 size() const override { return m_stream ? 0 : m_end; }

    int failure = 0;
    std::int64_t written = 0;
    std::function<void(std::int64_t)> onWritten;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        if (failure != 0)
            return -1;
        const qint64 at = m_stream ? 0 : pos();
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = m_stream
                ? ::write(m_fd, data + done, static_cast<std::size_t>(length - done))
                : ::pwrite(m_fd, data + done, static_cast<std::size_t>(length - done), at + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A descriptor left non-blocking by whoever started the program: wait for room.
                pollfd p{m_fd, POLLOUT, 0};
                (void)::poll(&p, 1, -1);
                continue;
            }
            if (n <= 0) {
                failure = n < 0 ? errno : ENOSPC;
                setErrorString(systemReason(failure));
                return -1;
            }
            done += n;
        }
        if (!m_stream)
            m_end = std::max(m_end, at + length);
        written += length;
        if (onWritten)
            onWritten(written);
        return length;
    }

    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_stream)
            return -1;
        const ssize_t n = ::pread(m_fd, data, static_cast<std::size_t>(maxSize), pos());
        return n < 0 ? -1 : n;
    }

private:
    int m_fd;
    bool m_stream;
    qint64 m_end = 0;
};

// ---------------------------------------------------------------------------------------------
// Output files
// ---------------------------------------------------------------------------------------------

OutputFile::OutputFile(const Target& target, bool noClobber) : m_target(target), m_noClobber(noClobber)
{
    switch (target.kind) {
    case Target::Kind::Descriptor:
        m_fd = target.descriptor;
        m_ownFd = false;
        break;
    case Target::Kind::Device:
        // Never made, never truncated: a device or FIFO is written as it is. A FIFO waits here for
        // its reader.
        m_fd = ::open(target.device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            fail(errno);
        break;
    case Target::Kind::NewFile:
    case Target::Kind::ExistingFile: {
        // A file its owner made read-only is not replaced, though its folder would let a rename do it.
        if (target.kind == Target::Kind::ExistingFile && ::access(target.path().c_str(), W_OK) != 0)
            fail(errno);
        const mode_t mode =
            target.kind == Target::Kind::ExistingFile ? (target.mode & 07777) : (0666 & ~processUmask());
        if (procFdWorks()) {
            m_fd = ::open(target.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
            if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                fail(errno);
        }
        if (m_fd < 0) {
            // A file system without unnamed files: a hidden name of our own, removed on any failure.
            for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
                m_tempPath = hiddenName(target.folder);
                m_fd = ::open(m_tempPath.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
                if (m_fd < 0 && errno != EEXIST) {
                    m_tempPath.clear();
                    fail(errno);
                }
            }
            if (m_fd < 0) {
                m_tempPath.clear();
                fail(EEXIST);
            }
        }
        (void)::fchmod(m_fd, mode);
        break;
    }
    }
    m_device = new Device(m_fd, isStream());
}

OutputFile::~OutputFile()
{
    delete m_device;
    if (m_ownFd && m_fd >= 0)
        ::close(m_fd);
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

void OutputFile::fail(int error) const
{
    fail(systemReason(error));
}

void OutputFile::fail(const QString& reason) const
{
    if (m_target.kind == Target::Kind::Descriptor && (m_target.name == QLatin1String("-")))
        throw std::runtime_error(QStringLiteral("Cannot write to standard output. %1").arg(reason).toStdString());
    refuseName(m_target.name, reason);
}

void OutputFile::write(const char* data, qint64 size)
{
    if (m_device->write(data, size) != size)
        fail(m_device->failure != 0 ? m_device->failure : EIO);
}

QIODevice& OutputFile::device()
{
    return *m_device;
}

void OutputFile::checkWritten() const
{
    if (m_device->failure != 0)
        fail(m_device->failure);
}

void OutputFile::setWrittenCallback(std::function<void(std::int64_t)> callback)
{
    m_device->onWritten = std::move(callback);
}

void OutputFile::putInPlace()
{
    checkWritten();
    if (isStream()) {
        m_placed = true;
        return;
    }
    // On the disk before it has its name: a crash never leaves the name on an empty file.
    if (::fsync(m_fd) != 0)
        fail(errno);
    const std::string final = m_target.path();
    const bool mayBeNew = m_noClobber || m_target.kind == Target::Kind::NewFile;
    if (m_tempPath.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        // A name given by a link never replaces anything: the file there stays when it was not there
        // before (or --no-clobber), and the new one goes in by a rename otherwise.
        if (mayBeNew) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, final.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_placed = m_placedNew = true;
                return;
            }
            if (errno != EEXIST)
                fail(errno);
            if (m_noClobber)
                fail(QStringLiteral("It exists already, and --no-clobber keeps it"));
        }
        for (int attempt = 0; m_tempPath.empty() && attempt < 100; ++attempt) {
            std::string hidden = hiddenName(m_target.folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_tempPath = hidden;
            else if (errno != EEXIST)
                fail(errno);
        }
        if (m_tempPath.empty())
            fail(EEXIST);
        if (::rename(m_tempPath.c_str(), final.c_str()) != 0)
            fail(errno);
        m_tempPath.clear();
        m_placed = true;
        return;
    }
    if (mayBeNew) {
        if (::renameat2(AT_FDCWD, m_tempPath.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) {
            m_tempPath.clear();
            m_placed = m_placedNew = true;
            return;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // No RENAME_NOREPLACE here: a hard link takes the name only when it is free.
            if (::link(m_tempPath.c_str(), final.c_str()) == 0) {
                ::unlink(m_tempPath.c_str());
                m_tempPath.clear();
                m_placed = m_placedNew = true;
                return;
            }
        }
        if (errno != EEXIST)
            fail(errno);
        if (m_noClobber)
            fail(QStringLiteral("It exists already, and --no-clobber keeps it"));
    }
    if (::rename(m_tempPath.c_str(), final.c_str()) != 0)
        fail(errno);
    m_tempPath.clear();
    m_placed = true;
}

void OutputFile::takeBack() noexcept
{
    if (m_placedNew) {
        ::unlink(m_target.path().c_str());
        m_placedNew = false;
    }
}

} // namespace output
