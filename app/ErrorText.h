// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// What the window says of an error, in its language: the files and folders the lower layers could
// not make, read or write are named in a sentence of the window's own; any other error keeps its text.
#pragma once

#include <QString>

#include <exception>

namespace files {
class FileError;
}

namespace errors {

//! The sentence for a file or folder that could not be made, read or written, naming it.
[[nodiscard]] QString fileErrorText(const files::FileError& error);

//! The text the window shows for an error: fileErrorText for a files::FileError, the error's own
//! text (UTF-8) otherwise.
[[nodiscard]] QString errorText(const std::exception& error);

} // namespace errors
