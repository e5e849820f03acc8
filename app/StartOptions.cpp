// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/StartOptions.h"

#include "app/HandlerGuard.h"
#include "app/Unit1.h"

#include <QCommandLineParser>

#include <cstdio>

namespace startoptions {

namespace {

const char* const kUsage = "Usage: ovix [options] [FILE]\n"
                           "Opens the window that makes pictures of globular star clusters.\n"
                           "\n"
                           "FILE: a recipe (.json), or a picture whose recipe lies beside it (the same name\n"
                           "with .json) or inside it (a PNG made by ovix-render): the window opens on that\n"
                           "picture with the values, mode, sets and finishing steps it records.\n"
                           "\n"
                           "Options:\n"
                           "  -h, --help        Show this help and stop.\n"
                           "  -v, --version     Show the version and stop.\n"
                           "  --lang <fr|en>    The window's language.\n";

QString versionText()
{
    return QStringLiteral("ovix %1\n").arg(QStringLiteral(OVIX_VERSION));
}

} // namespace

Start read(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({{{QStringLiteral("h"), QStringLiteral("help")}, QString()},
                       {{QStringLiteral("v"), QStringLiteral("version")}, QString()},
                       {QStringLiteral("lang"), QString(), QStringLiteral("language")}});
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    Start start;
    if (!parser.parse(arguments)) {
        start.exitCode = 2;
        start.text = QStringLiteral("ovix: %1 (see ovix --help)\n").arg(parser.errorText());
        return start;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        start.exitCode = 0;
        start.text = QString::fromUtf8(kUsage);
        return start;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        start.exitCode = 0;
        start.text = versionText();
        return start;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        start.exitCode = 2;
        start.text = QStringLiteral("ovix: one file at a time, not %1 (see ovix --help)\n").arg(files.size());
        return start;
    }
    if (!files.isEmpty())
        start.file = files.front();
    return start;
}

std::optional<int> answerWithoutWindow(int argc, char** argv)
{
    // Only these two: Qt's own options are not known before Qt has taken them out.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--"))
            break;
        Start start;
        if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-help")) {
            start.exitCode = 0;
            start.text = QString::fromUtf8(kUsage);
        } else if (a == QLatin1String("-v") || a == QLatin1String("--version") || a == QLatin1String("-version")) {
            start.exitCode = 0;
            start.text = versionText();
        } else {
            continue;
        }
        return finish(start);
    }
    return std::nullopt;
}

int finish(const Start& start)
{
    const int code = start.exitCode.value_or(0);
    const QByteArray text = start.text.toLocal8Bit();
    std::fputs(text.constData(), code == 0 ? stdout : stderr);
    std::fflush(code == 0 ? stdout : stderr);
    return code;
}

void openAtStart(TFrmMain* window, const Start& start)
{
    if (window == nullptr || start.file.isEmpty())
        return;
    gui::guarded([&] { window->openPicture(start.file); });
}

} // namespace startoptions
