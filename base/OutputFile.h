// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// How the program puts its files down without ever destroying what the user has: a file is written
// through a WholeFile (without a name, or under a hidden temporary one, in its own folder) and given
// its name only when complete; a device, a FIFO or an open descriptor such as standard output is
// written into, never renamed over nor created.
#pragma once

#include "base/WholeFile.h"

#include <QIODevice>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace output {

// ---------------------------------------------------------------------------------------------
// Standard streams
// ---------------------------------------------------------------------------------------------

//! Fills any of descriptors 0, 1 and 2 that the program was started without with /dev/null, so
//! that no file the program opens takes their number (a picture written by mistake to standard
//! output's number), and remembers which were closed. Called once, first thing in main.
void guardStandardStreams();

//! Whether descriptor fd (0, 1 or 2) was closed when the program started.
[[nodiscard]] bool standardStreamClosed(int fd);

//! The system's text for errno value error, without a trailing full stop.
[[nodiscard]] QString systemReason(int error);

// ---------------------------------------------------------------------------------------------
// Where an output goes
// ---------------------------------------------------------------------------------------------

//! An output name resolved: what stands there now and where its bytes go.
struct Target
{
    enum class Kind
    {
        NewFile,      //!< nothing there yet: the file is made
        ExistingFile, //!< a regular file there (through any links): replaced whole
        Device,       //!< a character device or a FIFO: opened and written into
        Descriptor,   //!< an open descriptor (-, /dev/stdout, /dev/fd/N): written into
    };
    QString name; //!< as the user gave it, for messages
    Kind kind = Kind::NewFile;
    std::string folder; //!< files: the folder, every link resolved
    std::string leaf;   //!< files: the name inside folder
    std::string device; //!< Device: the path opened
    int descriptor = -1;
    bool exists = false; //!< dev and ino identify what is there
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;

    [[nodiscard]] bool isFile() const { return kind == Kind::NewFile || kind == Kind::ExistingFile; }
    //! The full path a file gets: folder/leaf.
    [[nodiscard]] std::string path() const { return folder == "/" ? "/" + leaf : folder + "/" + leaf; }
    //! Whether this and other are the same file: the same device and inode when both are there, the
    //! same resolved path when neither is.
    [[nodiscard]] bool sameAs(const Target& other) const;
};

//! Resolves an output name. With streamNames, "-" is standard output and /dev/stdout, /dev/stderr,
//! /dev/fd/N and /proc/self/fd/N are those descriptors as they are open now; without, every name is
//! a path. Throws files::WriteFailure "Cannot write file "<name>". <reason>" for a folder, a block
//! device, a socket, a link to nothing, a folder that is missing or is no folder, a name too long
//! for its file system, or a standard stream the program was started without.
[[nodiscard]] Target resolveOutput(const QString& name, bool streamNames = true);

//! The same for an input that is read: only what identifies it, exists false when it cannot be
//! found (its reading then tells why).
[[nodiscard]] Target identifyInput(const QString& name);

// ---------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------

//! One output being written. A file is written without a name in its folder (a hidden temporary
//! name where the file system has no unnamed files) and put in place by putInPlace(); until then,
//! and whenever anything fails or the program stops, the name keeps what it held and no part of
//! the new file is left. A device or descriptor gets its bytes as they are written.
//! Every failure throws files::WriteFailure "Cannot write file "<name>". <reason>" (standard output
//! named "-": std::runtime_error "Cannot write to standard output. <reason>").
class OutputFile
{
public:
    //! Opens target: a file's temporary in its folder (which shows at once whether the folder takes
    //! it), a device's path (a FIFO waits for its reader), or the descriptor. noClobber: a file
    //! there when it is put in place is never replaced.
    OutputFile(const Target& target, bool noClobber);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    //! Writes every byte, or throws.
    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    //! The bytes as a device, for writers that take one; seekable unless the target is a stream.
    [[nodiscard]] QIODevice& device();
    //! Throws if any write through device() failed.
    void checkWritten() const;
    //! Called with the number of bytes written so far after each write.
    void setWrittenCallback(std::function<void(std::int64_t)> callback);

    //! A file: synced and given its name (replacing what is there unless noClobber). A stream:
    //! nothing more. Throws on failure, leaving the name as it was.
    void putInPlace();
    //! A file put in place that was new: its name given up again, for files of one picture that
    //! must not appear without the others. Never throws.
    void takeBack() noexcept;

    [[nodiscard]] bool isStream() const { return !m_target.isFile(); }
    [[nodiscard]] const Target& target() const { return m_target; }
    [[nodiscard]] const QString& name() const { return m_target.name; }

    [[noreturn]] void fail(int error) const;
    [[noreturn]] void fail(const QString& reason) const;

private:
    class Device;

    Target m_target;
    bool m_noClobber;
    std::unique_ptr<files::WholeFile> m_file; //!< a file's bytes on their way to its name
    int m_fd = -1;
    bool m_ownFd = true;
    Device* m_device = nullptr;
};

} // namespace output
