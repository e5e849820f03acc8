// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A file or folder the program could not make, read or write, told as data: what failed, on which
// path, and the system's reason. Its text (what()) is the English line ovix-render prints; the window
// builds its own sentence, in its language, from the fields.
#pragma once

#include <QString>

#include <stdexcept>

namespace files {

class FileError : public std::runtime_error
{
public:
    enum Kind
    {
        CreateFolder, //!< path is the folder that could not be made
        CopyFile,     //!< path is the file copied, target where it was to go
        ReadFile,     //!< path is the file that could not be read
        WriteFile,    //!< path is the file that could not be written
        InvalidName,  //!< path is the name the user gave, which a file cannot hold
    };

    //! error is the errno value when the system gave one, 0 otherwise; reason is the system's text.
    FileError(Kind kind, const QString& path, const QString& target, int error, const QString& reason,
              const QString& text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_path(path), m_target(target), m_error(error),
          m_reason(reason)
    { }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString& path() const { return m_path; }
    [[nodiscard]] const QString& target() const { return m_target; }
    [[nodiscard]] int error() const { return m_error; }
    [[nodiscard]] const QString& reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_path;
    QString m_target;
    int m_error;
    QString m_reason;
};

} // namespace files
