// The window under the program's own look (the dark theme and its font), as users see it: lists
// that drop down with no more rows than they are given, and the thin separators of the bottom bar
// and of the final-image panel.
#include "WindowFixture.h"

#include "DarkStyle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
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
};

void TestLook::initTestCase()
{
    applyDarkStyle();
}

void TestLook::listsShowAtMostTheirRows_data()
{
    QTest::addColumn<QString>("panelButton");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");

    QTest::newRow("presets") << "ButtonOptionOvixEtoiles" << "ComboBoxExempleOvix" << 20;
    QTest::newRow("cluster sets") << "ButtonTypeOvix" << "ComboBoxTypeEtoilesOvix" << 20;
    QTest::newRow("history") << "ButtonOptionsAvantPlan" << "ComboBoxImageHistory" << 10;
    QTest::newRow("foreground stars") << "ButtonOptionsAvantPlan" << "ComboBoxNbrEtoiles" << 25;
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

QTEST_MAIN(TestLook)
#include "test_look.moc"
