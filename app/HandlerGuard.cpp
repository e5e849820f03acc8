// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/HandlerGuard.h"

#include <QApplication>
#include <QMessageBox>

namespace gui {

namespace {
std::function<void(const QString&)>& reporter()
{
    static std::function<void(const QString&)> r;
    return r;
}
} // namespace

void setErrorReporter(std::function<void(const QString&)> r)
{
    reporter() = std::move(r);
}

void showError(const QString& text)
{
    if (reporter()) {
        reporter()(text);
        return;
    }
    try {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    } catch (...) {
        // Nothing more can be done for an error raised while showing an error.
    }
}

} // namespace gui
