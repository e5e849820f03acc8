// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window under the program's own look (the dark theme and its font), as users see it: lists
// that drop down with no more rows than they are given, the thin separators of the bottom bar and
// of the final-image panel, and texts that fit their boxes in French and in English.
#include "WindowFixture.h"

#include "app/DarkStyle.h"
#include "app/Language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>

#include <utility>

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsShowAtMostTheirRows_data();
    void listsShowAtMostTheirRows();
    void separatorsHaveTheirWidths();
    void labelsFitTheirBoxes_data();
    void labelsFitTheirBoxes();
    void cleanup();
};

Q_DECLARE_METATYPE(language::Language)

void TestLook::initTestCase()
{
    applyDarkStyle();
}

void TestLook::listsShowAtMostTheirRows_data()
{
    QTest::addColumn<QString>("panelButton");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");

    QTest::newRow("presets") << "ButtonOptionOvixEtoiles"
                             << "ComboBoxExempleOvix" << 20;
    QTest::newRow("cluster sets") << "ButtonTypeOvix"
                                  << "ComboBoxTypeEtoilesOvix" << 20;
    QTest::newRow("history") << "ButtonOptionsAvantPlan"
                             << "ComboBoxImageHistory" << 10;
    QTest::newRow("foreground stars") << "ButtonOptionsAvantPlan"
                                      << "ComboBoxNbrEtoiles" << 25;
}

void TestLook::listsShowAtMostTheirRows()
{
    QFETCH(QString, panelButton);
    QFETCH(QString, list);
    QFETCH(int, rows);

    ProgramFolder folder;
    folder.makeStandard();
    WindowUnderTest w(folder);
    auto* box = w->findChild<QComboBox*>(list);
    QVERIFY(box);
    if (!box->isVisible()) {
        auto* button = w->findChild<QPushButton*>(panelButton);
        QVERIFY(button);
        button->click();
    }
    QTRY_VERIFY(box->isVisible());
    // More items than the list may show at once.
    while (box->count() < rows + 15)
        box->addItem(QStringLiteral("item %1").arg(box->count()));

    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const int first = view->indexAt(QPoint(2, 1)).row();
    const int last = view->indexAt(QPoint(2, view->viewport()->height() - 2)).row();
    box->hidePopup();
    QVERIFY(first >= 0 && last >= first);
    QVERIFY2(last - first + 1 <= rows, qPrintable(QStringLiteral("%1 rows shown").arg(last - first + 1)));
}

void TestLook::separatorsHaveTheirWidths()
{
    ProgramFolder folder;
    folder.makeStandard();
    WindowUnderTest w(folder);
    const std::pair<const char*, int> separators[] = {{"Bevel1", 2}, {"Bevel2", 2}, {"Bevel3", 2},
                                                      {"Panel4", 3}, {"Panel5", 3}, {"Panel6", 3}};
    for (const auto& [name, width] : separators) {
        auto* bar = w->findChild<QFrame*>(QString::fromLatin1(name));
        QVERIFY2(bar, name);
        QCOMPARE(bar->width(), width);
    }
}

void TestLook::cleanup()
{
    language::install(language::Language::French);
}

void TestLook::labelsFitTheirBoxes_data()
{
    QTest::addColumn<language::Language>("lang");
    QTest::addColumn<QString>("panelButton"); // opens the panel, or empty for the bottom bar
    QTest::addColumn<QString>("panel");
    const std::pair<const char*, language::Language> languages[] = {{"French", language::Language::French},
                                                                    {"English", language::Language::English}};
    for (const auto& [name, lang] : languages) {
        QTest::addRow("%s, bottom bar", name) << lang << QString() << "Panel1";
        QTest::addRow("%s, cluster properties", name) << lang << "ButtonOptionOvixEtoiles"
                                                      << "PanelOptionOvixEtoiles";
        QTest::addRow("%s, final image", name) << lang << "ButtonOptionsAvantPlan"
                                               << "PanelOptionsAvantPlan";
        QTest::addRow("%s, star type", name) << lang << "ButtonTypeOvix"
                                             << "PanelTypeOvix";
    }
}

// Every label shows its whole text in the font the program uses, in both languages: on one line
// within its width, or wrapped within its height; every button's caption fits its width. At the smallest window, where the bottom bar is tightest.
void TestLook::labelsFitTheirBoxes()
{
    QFETCH(language::Language, lang);
    QFETCH(QString, panelButton);
    QFETCH(QString, panel);
    language::install(lang);
    ProgramFolder folder;
    folder.makeStandard();
    WindowUnderTest w(folder);
    w->resize(w->minimumSize());
    if (!panelButton.isEmpty())
        w->findChild<QPushButton*>(panelButton)->click();
    auto* box = w->findChild<QWidget*>(panel);
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QTRY_COMPARE(w->size(), w->minimumSize());

    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    QVERIFY(!labels.isEmpty());
    QStringList clipped;
    for (const QLabel* label : labels) {
        if (!label->isVisibleTo(box) || label->text().isEmpty())
            continue;
        const QSize need =
            label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
        if (need.width() > label->width() || need.height() > label->height())
            clipped << QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
                           .arg(label->objectName(), label->text())
                           .arg(need.width())
                           .arg(need.height())
                           .arg(label->width())
                           .arg(label->height());
    }
    // The captions of buttons and radio buttons: the text and what the style draws beside it.
    for (const QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(box) || b->text().isEmpty())
            continue;
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        const QStyle* s = b->style();
        const int need = qobject_cast<const QRadioButton*>(b)
            ? text + s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                s->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b)
            : text + 2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (need > b->width())
            clipped << QStringLiteral("%1 \"%2\": needs %3 wide, has %4")
                           .arg(b->objectName(), b->text())
                           .arg(need)
                           .arg(b->width());
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLook)
#include "test_look.moc"
