// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window's language: French, the language its texts are written in, or English from the
// translation built into the program. Chosen by --lang, then OVIX_LANG, then the user's locale.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace language {

enum class Language
{
    French,
    English
};

//! What decides the language when neither --lang nor OVIX_LANG does: the locale variables as the C
//! library reads them for messages, and GNU's LANGUAGE list of preferred languages.
struct Locale
{
    QString lcAll;        //!< LC_ALL
    QString lcMessages;   //!< LC_MESSAGES
    QString lang;         //!< LANG
    QString languageList; //!< LANGUAGE, "fr:en"
};

//! The language or the one line that says why the value given is not one.
struct Choice
{
    Language language = Language::French;
    QString error; //!< empty when the choice is good
};

//! The language of a locale: French for a French locale and for one that names no language (unset,
//! C, POSIX, C.UTF-8), English for every other. LANGUAGE, honoured only where the locale names a
//! language (as the C library does), gives the first of French or English it lists.
[[nodiscard]] Language ofLocale(const Locale& locale);

//! option is --lang's value when given, ovixLang OVIX_LANG's (empty is as unset): "fr" or "en",
//! in any letter case. The option goes before the variable, the variable before the locale.
[[nodiscard]] Choice choose(const std::optional<QString>& option, const QString& ovixLang, const Locale& locale);

//! The choice for this run: takes "--lang VALUE" and "--lang=VALUE" out of the arguments (so that
//! nothing after it sees them; arguments after "--" are left alone), and reads the environment.
//! Runs before the application object is made.
[[nodiscard]] Choice fromCommandLine(int& argc, char** argv);

//! The language's code as --lang takes it: "fr" or "en".
[[nodiscard]] QString code(Language language);

//! Makes the application speak language: the program's English translation for English; for
//! French, Qt's own French texts (qtbase_fr from Qt's translations folder) for its standard buttons
//! and menus. A language installed before is taken away first. False when a translation could not
//! be loaded (Qt's French not installed): those texts then stay in Qt's English.
bool install(Language language);

//! The language install() made current (French before any call).
[[nodiscard]] Language current();

} // namespace language
