// ovix-render: pictures of globular star clusters without a window, from a seed, a recipe or a preset.
// Exit status 0 when done, 2 for a command line that cannot be taken, 1 for any other failure; every
// error is one line on standard error.
#include "CommandLine.h"
#include "RenderJob.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

//! An error as one line: the program's name, then the text with any line break made a blank.
void tell(const std::string& text)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    std::fprintf(stderr, "ovix-render: %s\n", line.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovix-render"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OVIX_VERSION));
    cli::Request request;
    try {
        request = cli::parseCommandLine(QCoreApplication::arguments());
    } catch (const cli::UsageError& e) {
        tell(std::string(e.what()) + " (see ovix-render --help)");
        return 2;
    }
    try {
        const folders::ProgramFolders folders =
            folders::ProgramFolders::forExecutable(QCoreApplication::applicationDirPath());
        switch (request.action) {
        case cli::Action::Help:
        case cli::Action::Version:
            std::fputs(request.text.toUtf8().constData(), stdout);
            break;
        case cli::Action::ListPresets:
            cli::listPresets(request, folders, stdout);
            break;
        case cli::Action::Render:
            cli::render(request, folders, stdout);
            break;
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        tell("not enough memory for this picture: fewer stars or a smaller --size need less");
    } catch (const std::exception& e) {
        tell(e.what());
    }
    return 1;
}
