// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The program's entry: the window's language, the dark look, the main window and the two dialogs,
// then the event loop.
#include "app/DarkStyle.h"
#include "app/Language.h"
#include "app/StartOptions.h"
#include "app/Unit1.h"
#include "app/addNoiseBackGround.h"
#include "app/teinteOvix.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    // --lang is taken out of the arguments before anything else reads them.
    const language::Choice lang = language::fromCommandLine(argc, argv);
    if (!lang.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(lang.error));
        return 2;
    }
    if (const std::optional<int> answered = startoptions::answerWithoutWindow(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    const startoptions::Start start = startoptions::read(QApplication::arguments());
    if (start.exitCode)
        return startoptions::finish(start);
    // The desktop matches the windows with the desktop entry by this name, and shows the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(OVIX_APP_ID));
    QIcon icon;
    for (int size : {48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" OVIX_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    applyDarkStyle();
    language::install(lang.language); // without Qt's French installed, Qt's few texts stay in English

    FrmMain = new TFrmMain;
    FrmAddNoiseBackGround = new TFrmAddNoiseBackGround(FrmMain);
    FrmTeinteOvix = new TFrmTeinteOvix(FrmMain);
    FrmMain->show();
    startoptions::openAtStart(FrmMain, start);
    const int result = QApplication::exec();

    delete FrmMain; // the dialogs are its children
    FrmAddNoiseBackGround = nullptr;
    FrmTeinteOvix = nullptr;
    return result;
}
