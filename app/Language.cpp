// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window's language: the choice and the translators.
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace language {

namespace {

//! The language part of a locale name or of an entry of LANGUAGE: "fr" of "fr_CA.UTF-8@euro".
QString languagePart(const QString& name)
{
    qsizetype end = 0;
    while (end < name.size() && name.at(end) != QLatin1Char('_') && name.at(end) != QLatin1Char('.') &&
           name.at(end) != QLatin1Char('@') && name.at(end) != QLatin1Char('-'))
        ++end;
    return name.left(end).toLower();
}

//! A locale that names no language: the C library's own.
bool namesNoLanguage(const QString& name)
{
    const QString part = languagePart(name);
    return part.isEmpty() || part == QLatin1String("c") || part == QLatin1String("posix");
}

std::optional<Language> fromCode(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("fr"))
        return Language::French;
    if (v == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

Language g_current = Language::French;
//! The translators installed now; removed when another language is installed.
std::unique_ptr<QTranslator> g_program;
std::unique_ptr<QTranslator> g_qt;

} // namespace

Language ofLocale(const Locale& locale)
{
    // The first of the three that is set decides, as the C library takes them for messages.
    QString messages = locale.lcAll;
    if (messages.isEmpty())
        messages = locale.lcMessages;
    if (messages.isEmpty())
        messages = locale.lang;
    if (namesNoLanguage(messages))
        return Language::French;
    for (const QString& entry : locale.languageList.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString part = languagePart(entry);
        if (part == QLatin1String("fr"))
            return Language::French;
        if (part == QLatin1String("en"))
            return Language::English;
    }
    return languagePart(messages) == QLatin1String("fr") ? Language::French : Language::English;
}

Choice choose(const std::optional<QString>& option, const QString& ovixLang, const Locale& locale)
{
    Choice choice;
    if (option) {
        if (const auto l = fromCode(*option))
            choice.language = *l;
        else
            choice.error = QStringLiteral("ovix: unknown language \"%1\" for --lang (fr or en)").arg(*option);
        return choice;
    }
    if (!ovixLang.isEmpty()) {
        if (const auto l = fromCode(ovixLang))
            choice.language = *l;
        else
            choice.error = QStringLiteral("ovix: unknown language \"%1\" in OVIX_LANG (fr or en)").arg(ovixLang);
        return choice;
    }
    choice.language = ofLocale(locale);
    return choice;
}

Choice fromCommandLine(int& argc, char** argv)
{
    std::optional<QString> option;
    int kept = argc > 0 ? 1 : 0;
    bool optionsEnded = false;
    for (int i = kept; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnded && std::strcmp(arg, "--") == 0)
            optionsEnded = true;
        if (!optionsEnded && std::strcmp(arg, "--lang") == 0) {
            if (i + 1 >= argc) {
                Choice missing;
                missing.error = QStringLiteral("ovix: --lang needs a language (fr or en)");
                return missing;
            }
            option = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!optionsEnded && std::strncmp(arg, "--lang=", 7) == 0) {
            option = QString::fromLocal8Bit(arg + 7);
            continue;
        }
        argv[kept++] = argv[i];
    }
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
    const Locale locale{environment("LC_ALL"), environment("LC_MESSAGES"), environment("LANG"),
                        environment("LANGUAGE")};
    return choose(option, environment("OVIX_LANG"), locale);
}

QString code(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("fr");
}

bool install(Language language)
{
    for (auto* t : {&g_program, &g_qt}) {
        if (*t) {
            QCoreApplication::removeTranslator(t->get());
            t->reset();
        }
    }
    g_current = language;
    bool loaded = true;
    auto add = [&loaded](std::unique_ptr<QTranslator>& slot, const QString& name, const QString& folder) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator.get()))
            slot = std::move(translator);
        else
            loaded = false;
    };
    if (language == Language::English) {
        // Qt's own texts are English already; the program's come from the translation built in.
        add(g_program, QStringLiteral("ovix_en"), QStringLiteral(":/i18n"));
    } else {
        // The program's texts are French as written; Qt's own need Qt's French translation.
        add(g_qt, QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    return loaded;
}

Language current()
{
    return g_current;
}

} // namespace language
