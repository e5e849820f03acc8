// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window in French and in English: the language chosen from --lang, OVIX_LANG and the locale,
// every text of the window and its dialogs translated, Qt's own buttons in the same language, and
// refused saves told in the window's language, naming the file or folder.
#include "WindowFixture.h"

#include "app/Language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

using language::Language;

Q_DECLARE_METATYPE(Language)

namespace {

//! Every text a user can read in the window and its dialogs, by the object that shows it: labels,
//! buttons, tooltips, window titles and list items.
QMap<QString, QString> textsOf(const QWidget* window)
{
    QMap<QString, QString> texts;
    QList<const QWidget*> widgets{window};
    for (const QWidget* w : window->findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets) {
        if (w->objectName().isEmpty())
            continue;
        // The dialogs reuse the main window's names (Label1, Button1): each name under its window's.
        const QString name = w->window()->objectName() + QLatin1Char('/') + w->objectName();
        if (const auto* l = qobject_cast<const QLabel*>(w))
            texts.insert(name + QStringLiteral(" text"), l->text());
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            texts.insert(name + QStringLiteral(" text"), b->text());
        if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStringList items;
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
            texts.insert(name + QStringLiteral(" items"), items.join(QLatin1Char('|')));
        }
        texts.insert(name + QStringLiteral(" tooltip"), w->toolTip());
        if (w->isWindow())
            texts.insert(name + QStringLiteral(" title"), w->windowTitle());
    }
    return texts;
}

//! Texts that read the same in both languages: numbers, one-letter buttons, names.
bool sameInBothLanguages(const QString& text)
{
    static const QRegularExpression noWords(QStringLiteral("^[^A-Za-z]*[A-Za-z]?[^A-Za-z]*$"));
    static const QStringList names{QStringLiteral("Plummer"), QStringLiteral("Bitmap")};
    // The sets' lists hold folder names only.
    static const QRegularExpression sets(QStringLiteral("^(etoiles[^|]*)(\\|etoiles[^|]*)*$"));
    return noWords.match(text).hasMatch() || names.contains(text) || sets.match(text).hasMatch();
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void choice_data();
    void choice();
    void commandLine_data();
    void commandLine();
    void everyTextIsTranslated();
    void qtButtonsSpeakTheLanguage_data();
    void qtButtonsSpeakTheLanguage();
    void refusedSavesNameWhatWasRefused_data();
    void refusedSavesNameWhatWasRefused();
};

void TestLanguage::cleanup()
{
    language::install(Language::French);
}

void TestLanguage::choice_data()
{
    QTest::addColumn<QString>("option"); // null when --lang is not given
    QTest::addColumn<QString>("ovixLang");
    QTest::addColumn<QStringList>("locale"); // LC_ALL, LC_MESSAGES, LANG, LANGUAGE
    QTest::addColumn<QString>("expected");   // "fr", "en", or the error line

    const QString none;
    const QStringList unset{{}, {}, {}, {}};
    auto lang = [](const char* value) { return QStringList{{}, {}, QString::fromLatin1(value), {}}; };
    QTest::newRow("no locale at all") << none << "" << unset << "fr";
    QTest::newRow("C") << none << "" << lang("C") << "fr";
    QTest::newRow("C.UTF-8") << none << "" << lang("C.UTF-8") << "fr";
    QTest::newRow("POSIX") << none << "" << lang("POSIX") << "fr";
    QTest::newRow("fr_FR.UTF-8") << none << "" << lang("fr_FR.UTF-8") << "fr";
    QTest::newRow("fr_CA") << none << "" << lang("fr_CA") << "fr";
    QTest::newRow("fr_BE@euro") << none << "" << lang("fr_BE@euro") << "fr";
    QTest::newRow("en_US.UTF-8") << none << "" << lang("en_US.UTF-8") << "en";
    QTest::newRow("de_DE.UTF-8: no German, English") << none << "" << lang("de_DE.UTF-8") << "en";
    QTest::newRow("ja_JP") << none << "" << lang("ja_JP.UTF-8") << "en";
    QTest::newRow("LC_ALL before LANG") << none << "" << QStringList{"en_GB.UTF-8", {}, "fr_FR.UTF-8", {}} << "en";
    QTest::newRow("LC_MESSAGES before LANG") << none << "" << QStringList{{}, "fr_FR.UTF-8", "en_GB.UTF-8", {}} << "fr";
    QTest::newRow("LC_ALL=C over a French LANG") << none << "" << QStringList{"C", {}, "fr_FR.UTF-8", {}} << "fr";
    QTest::newRow("LANGUAGE picks French") << none << "" << QStringList{{}, {}, "en_US.UTF-8", "de:fr:en"} << "fr";
    QTest::newRow("LANGUAGE picks English") << none << "" << QStringList{{}, {}, "fr_FR.UTF-8", "en_GB:en"} << "en";
    QTest::newRow("LANGUAGE without either") << none << "" << QStringList{{}, {}, "fr_FR.UTF-8", "de:it"} << "fr";
    QTest::newRow("LANGUAGE ignored under C") << none << "" << QStringList{{}, {}, "C", "en"} << "fr";
    QTest::newRow("OVIX_LANG=en over French") << none << "en" << lang("fr_FR.UTF-8") << "en";
    QTest::newRow("OVIX_LANG=fr over English") << none << "fr" << lang("en_US.UTF-8") << "fr";
    QTest::newRow("OVIX_LANG in capitals") << none << "EN" << unset << "en";
    QTest::newRow("OVIX_LANG unknown") << none << "de" << unset
                                       << "ovix: unknown language \"de\" in OVIX_LANG (fr or en)";
    QTest::newRow("--lang over OVIX_LANG") << "fr"
                                           << "en" << lang("en_US.UTF-8") << "fr";
    QTest::newRow("--lang en") << "en"
                               << "" << unset << "en";
    QTest::newRow("--lang good, OVIX_LANG bad") << "en"
                                                << "xx" << unset << "en";
    QTest::newRow("--lang unknown") << "english"
                                    << "" << unset << "ovix: unknown language \"english\" for --lang (fr or en)";
    QTest::newRow("--lang empty") << ""
                                  << "en" << unset << "ovix: unknown language \"\" for --lang (fr or en)";
}

void TestLanguage::choice()
{
    QFETCH(QString, option);
    QFETCH(QString, ovixLang);
    QFETCH(QStringList, locale);
    QFETCH(QString, expected);
    const language::Locale l{locale[0], locale[1], locale[2], locale[3]};
    const language::Choice c =
        language::choose(option.isNull() ? std::nullopt : std::optional<QString>(option), ovixLang, l);
    QCOMPARE(c.error.isEmpty() ? language::code(c.language) : c.error, expected);
}

void TestLanguage::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("left"); // what the rest of the program sees
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList{"ovix"} << QStringList{"ovix"} << "fr";
    QTest::newRow("--lang en") << QStringList{"ovix", "--lang", "en"} << QStringList{"ovix"} << "en";
    QTest::newRow("--lang=en") << QStringList{"ovix", "--lang=en"} << QStringList{"ovix"} << "en";
    QTest::newRow("among others") << QStringList{"ovix", "-style", "fusion", "--lang", "en", "picture.bmp"}
                                  << QStringList{"ovix", "-style", "fusion", "picture.bmp"} << "en";
    QTest::newRow("the last one counts") << QStringList{"ovix", "--lang=en", "--lang", "fr"} << QStringList{"ovix"}
                                         << "fr";
    QTest::newRow("after --") << QStringList{"ovix", "--", "--lang", "en"} << QStringList{"ovix", "--", "--lang", "en"}
                              << "fr";
    QTest::newRow("no value") << QStringList{"ovix", "--lang"} << QStringList{"ovix", "--lang"}
                              << "ovix: --lang needs a language (fr or en)";
    QTest::newRow("unknown value") << QStringList{"ovix", "--lang", "de"} << QStringList{"ovix"}
                                   << "ovix: unknown language \"de\" for --lang (fr or en)";
}

void TestLanguage::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, left);
    QFETCH(QString, expected);
    // The environment of the test says nothing of the language.
    for (const char* name : {"OVIX_LANG", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        qunsetenv(name);
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    int argc = int(arguments.size());

    const language::Choice c = language::fromCommandLine(argc, argv.data());
    QCOMPARE(c.error.isEmpty() ? language::code(c.language) : c.error, expected);
    if (!c.error.isEmpty())
        return;
    QStringList seen;
    for (int i = 0; i < argc; ++i)
        seen << QString::fromLocal8Bit(argv[std::size_t(i)]);
    QCOMPARE(seen, left);
    QCOMPARE(argv[std::size_t(argc)], nullptr);
}

// Every text of the window and its dialogs reads differently in English, but numbers, one-letter
// buttons and names: a text left out of the translation shows up here as the same in both.
void TestLanguage::everyTextIsTranslated()
{
    ProgramFolder folder;
    folder.makeStandard();
    folder.writeText(QStringLiteral("ExempleOvixModelPlummer.ini"),
                     "[Style M13]\nNbrEtoiles=2000\n[Premier]\nNbrEtoiles=1500\n");
    QMap<QString, QString> french;
    {
        language::install(Language::French); // the window's French needs no file; Qt's may be missing
        WindowUnderTest w(folder);
        french = textsOf(w.window);
    }
    QMap<QString, QString> english;
    {
        QVERIFY(language::install(Language::English));
        WindowUnderTest w(folder);
        english = textsOf(w.window);
    }
    QCOMPARE(english.keys(), french.keys());
    QStringList untranslated;
    static const QRegularExpression frenchLetters(QStringLiteral("[àâçéèêëîïôûùœ«»]"));
    const QString presets = QStringLiteral("FrmMain/ComboBoxExempleOvix items");
    for (auto it = french.cbegin(); it != french.cend(); ++it) {
        if (it.key() == presets)
            continue;
        const QString& en = english.value(it.key());
        if ((en == it.value() && !sameInBothLanguages(en)) || frenchLetters.match(en).hasMatch())
            untranslated << QStringLiteral("%1: \"%2\"").arg(it.key(), en);
    }
    QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
    // The shipped presets' names are shown in English; a name of the user's own as it is.
    QCOMPARE(english.value(presets), QStringLiteral("M13 style|Premier"));
    QCOMPARE(french.value(presets), QStringLiteral("Style M13|Premier"));
}

void TestLanguage::qtButtonsSpeakTheLanguage_data()
{
    QTest::addColumn<Language>("lang");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("French") << Language::French << QStringList{"Annuler", "OK"};
    QTest::newRow("English") << Language::English << QStringList{"Cancel", "OK"};
}

// The name box of the presets is Qt's own: its buttons follow the window's language.
void TestLanguage::qtButtonsSpeakTheLanguage()
{
    QFETCH(Language, lang);
    QFETCH(QStringList, buttons);
    if (!language::install(lang))
        QSKIP("Qt's French translation is not installed: qtbase_fr.qm in Qt's translations folder "
              "(Debian package qt6-translations-l10n)");
    ProgramFolder folder;
    folder.makeStandard();
    WindowUnderTest w(folder);
    const QStringList texts = presetNameBoxButtons(w.window);
    QVERIFY(!texts.isEmpty());
    QCOMPARE(texts, buttons);
}

void TestLanguage::refusedSavesNameWhatWasRefused_data()
{
    QTest::addColumn<Language>("lang");
    QTest::addColumn<bool>("picture");    // the picture's folder, or else the generic law's preset file
    QTest::addColumn<QString>("message"); // %1 is the path refused

    QTest::newRow("picture, French") << Language::French << true
                                     << QString::fromUtf8("Impossible d'écrire dans le dossier « %1 » : un fichier "
                                                          "occupe la place d'un dossier");
    QTest::newRow("picture, English") << Language::English << true
                                      << "Cannot write into the folder \"%1\": a file stands where a folder should be";
    QTest::newRow("preset, French") << Language::French << false
                                    << QString::fromUtf8("Impossible d'écrire dans le fichier « %1 »");
    QTest::newRow("preset, English") << Language::English << false << "Cannot write to the file \"%1\"";
}

// A file where the pictures' folder should be, a folder where the preset file should be: the save
// says so in the window's language, naming the path, and nothing is written.
void TestLanguage::refusedSavesNameWhatWasRefused()
{
    QFETCH(Language, lang);
    QFETCH(bool, picture);
    QFETCH(QString, message);
    language::install(lang);
    ProgramFolder folder;
    folder.makeStandard();
    const QString refused =
        folder.file(picture ? QStringLiteral("imagesSauvagarder") : QStringLiteral("ExempleOvixModelGenerique.ini"));
    QFile::remove(refused);
    if (picture)
        folder.writeText(QStringLiteral("imagesSauvagarder"), "not a folder");
    else
        QVERIFY(QDir().mkpath(refused));
    WindowUnderTest w(folder);
    w.errors.clear();
    if (picture) {
        QVERIFY(savePicture(w.window).isNull()); // no "saved" box
        QCOMPARE(QFileInfo(refused).size(), qint64(12));
    } else {
        w->RadioButtonModelGenerique->click();
        QVERIFY(w.errors.isEmpty());
        QVERIFY(savePresetAs(w.window, QStringLiteral("Compact")));
        QVERIFY(QFileInfo(refused).isDir());
    }
    QCOMPARE(w.errors, QStringList{message.arg(QDir::toNativeSeparators(QDir::cleanPath(refused)))});
}

QTEST_MAIN(TestLanguage)
#include "test_language.moc"
