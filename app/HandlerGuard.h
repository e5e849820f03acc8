// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// One guard around every event handler: an error never escapes into Qt; its text is shown in the
// standard error box and the program goes on with whatever the handler had already changed.
#pragma once

#include "app/ErrorText.h"

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <functional>

namespace gui {

//! Shows an error's text in the standard error box (or hands it to the reporter a test installed).
void showError(const QString& text);

//! Replaces the error box by a function (tests); an empty function restores the box.
void setErrorReporter(std::function<void(const QString&)> reporter);

//! Runs body; any exception it throws is reported with showError, in the window's language where
//! the error is one the window words itself (errors::errorText), and swallowed.
template <class F>
void guarded(F&& body) noexcept
{
    try {
        body();
    } catch (const std::exception& e) {
        showError(errors::errorText(e));
    } catch (...) {
        showError(QCoreApplication::translate("errors", "Erreur inconnue"));
    }
}

} // namespace gui
