// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The program's command line: --help and --version answered without a window, a usage error said in
// one line, and the file to open (a recipe, or a picture with its recipe).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TFrmMain;

namespace startoptions {

//! What the command line asks for.
struct Start
{
    QString file;                //!< the file to open; empty: a new cluster
    std::optional<int> exitCode; //!< set: stop with this code, after printing text
    QString text;                //!< to print on the standard output (exit 0) or error (otherwise)
};

//! Reads the arguments the program was started with (the program's name first, Qt's own options
//! already taken out).
[[nodiscard]] Start read(const QStringList& arguments);

//! --help or --version answered before any window, where there may be no screen: the code to stop
//! with once the text is printed, or nothing when neither is asked for.
[[nodiscard]] std::optional<int> answerWithoutWindow(int argc, char** argv);

//! Prints a start's text where it belongs and returns its exit code; for a start without one, 0.
int finish(const Start& start);

//! Opens the start's file in the window, if there is one; an error is shown in the error box.
void openAtStart(TFrmMain* window, const Start& start);

} // namespace startoptions
