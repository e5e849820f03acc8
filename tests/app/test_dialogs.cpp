// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The noise and tint dialogs and the HSV colour picker, driven through their real controls.
#include "ModalCloser.h"
#include "app/ColorPickerHSV.h"
#include "app/addNoiseBackGround.h"
#include "app/teinteOvix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Builds a fresh dialog from the name used in the data tables. The caller owns it, so each test
// starts with the dialog's own defaults and nothing carries over from another row.
std::unique_ptr<QDialog> makeDialog(const QString& which)
{
    if (which == QLatin1String("noise"))
        return std::make_unique<TFrmAddNoiseBackGround>();
    // Any name other than "noise" ends here, so the rows use exactly "noise" and "tint".
    return std::make_unique<TFrmTeinteOvix>();
}

// Returns a reference, not a copy, so a test can both read the flag and preset it before an action
// that must change it.
bool& cancelOf(QDialog* d)
{
    if (auto* n = qobject_cast<TFrmAddNoiseBackGround*>(d))
        return n->Cancel;
    // The cast is not checked: the dialog must be one of the two types made by makeDialog,
    // otherwise this dereferences null.
    return qobject_cast<TFrmTeinteOvix*>(d)->Cancel;
}

//! The public fields, in the order of the control tables below.
QList<QWidget*> fieldsOf(QDialog* d)
{
    if (auto* n = qobject_cast<TFrmAddNoiseBackGround*>(d))
        return {
            n->Label1, n->ComboBoxBruitMoyenne, n->Label2, n->ComboBoxBruitDeviation, n->CheckBoxColorNoise, n->Button1,
            n->Button2};
    auto* t = qobject_cast<TFrmTeinteOvix*>(d);
    // Each label stands before the control it describes. The order must stay the same as the
    // "fields" lists in window_data, because window() compares the two lists item by item.
    return {t->Label18, t->ColorPickerHSV1,
            t->Label19, t->ComboBoxTeinteRayonInterne,
            t->Label20, t->ComboBoxTeinteRayoncentral,
            t->Label21, t->ComboBoxTeinteRayonExterneMax,
            t->Label22, t->ComboBoxTeinteColorIntensite,
            t->Label1,  t->Button1,
            t->Button2};
}

//! Names of the dialog's own controls in the order Tab visits them, starting from the dialog.
QStringList tabChain(QWidget* dialog)
{
    // The focus chain is a ring, so the walk ends when it comes back to the dialog; the null test
    // only guards a broken chain.
    QStringList names;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        // The chain also holds widgets that Tab skips, such as labels, and widgets nested inside
        // the controls. Only direct children of the dialog that accept Tab are kept.
        if (w->parentWidget() == dialog && (w->focusPolicy() & Qt::TabFocus))
            names << w->objectName();
    }
    return names;
}

// Both ends are included: numbers(1, 20) gives twenty items, with "8" at index 7. If from is
// greater than to, the list is empty.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

//! Whether the label's text, in the label's font, fits a place of the given size.
bool fitsIn(const QLabel* l, QSize size)
{
    // A wrapped text takes as many lines as its width demands, so only the height needed at the
    // given width can decide.
    if (l->wordWrap())
        return l->heightForWidth(size.width()) <= size.height();
    return l->sizeHint().width() <= size.width() && l->sizeHint().height() <= size.height();
}

//! Whether a label shows all of its text, or is as wide as its dialog lets it be.
bool showsWholeText(const QLabel* l)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1. In a dialog 154 wide,
    // a label at x 8 with width 146 has right() 153 and so reaches the edge.
    const bool atEdge = l->geometry().right() + 1 >= l->parentWidget()->width();
    if (l->wordWrap())
        return l->heightForWidth(l->width()) <= l->height();
    // The height must suffice in every case; only a lack of width is excused, and only for a label
    // that has already grown to the dialog's edge.
    return l->sizeHint().height() <= l->height() && (atEdge || l->sizeHint().width() <= l->width());
}

QPoint centreOf(const QRect& r, double fx, double fy)
{
    return {r.left() + static_cast<int>(fx * (r.width() - 1)), r.top() + static_cast<int>(fy * (r.height() - 1))};
}

//! A picker at the size the tint dialog gives it.
std::unique_ptr<TColorPickerHSV> makePicker()
{
    auto p = std::make_unique<TColorPickerHSV>();
    p->resize(145, 142);
    return p;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows of a test from the slot of the same
// name ending in _data. The tests build their own dialogs and pickers, so what they share is the
// application font: initTestCase sets it, and labelsFollowTheFont changes it and puts it back.
class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so the font is in place before any dialog is built.
    void initTestCase();

    void controls_data();
    void controls();
    void window_data();
    void window();
    void tabOrder_data();
    void tabOrder();
    void labelsFollowTheFont_data();
    void labelsFollowTheFont();

    void endings_data();
    void endings();
    void showingOrActivatingResetsCancel_data();
    void showingOrActivatingResetsCancel();
    void noiseChoicesSurviveShowings();
    void tintChoicesSurviveShowings();
    void secondTwentySixReadsAsTwentySix();

    void pickerStartsOnDefaultColour();
    void pickerSquareCorners_data();
    void pickerSquareCorners();
    void pickerHueStrip();
    void pickerDragStaysInItsField();
    void pickerShowsWhatItPicks();
    void pickerKeepsColourAsSet();
    void pickerKeyboard();
};

void TestDialogs::initTestCase()
{
    // The program sets this font for the whole application; the dialogs must take it from there.
    QFont font(QStringLiteral("Segoe UI"));
    // A size in pixels keeps the text the same height whatever the screen's dots per inch, which
    // the expected pixel rectangles depend on.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TestDialogs::controls_data()
{
    // The columns must be declared before any row is added, and each name and type must match a
    // QFETCH in controls(). Values are streamed into a row in this same order.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    // Rows for widgets without a state carry -1, which controls() does not read for them.
    QTest::addColumn<int>("state"); // combo: current index; check box: 1 when checked
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<int>("rowsShown"); // 0: not checked

    const QStringList none;
    // Fills the first two columns and returns the unfinished row, so each call below must stream
    // the remaining seven values, from kind to rowsShown. The row's tag becomes, for example,
    // "noise/Label1".
    const auto row = [](const char* dialog, const char* name) -> QTestData& {
        return QTest::addRow("%s/%s", dialog, name) << QString::fromLatin1(dialog) << QString::fromLatin1(name);
    };

    row("noise", "Label1") << "QLabel" << QRect(8, 8, 56, 15) << "Moyenne :" << none << -1 << true << 0;
    // Index 5 selects "16". The text "26" stands at index 10 and again at index 15, and
    // secondTwentySixReadsAsTwentySix relies on both positions. With 20 visible rows, the 19 items
    // open without scrolling.
    row("noise", "ComboBoxBruitMoyenne") << "QComboBox" << QRect(8, 29, 113, 22) << QString()
                                         << QStringList{"5",  "7",  "10", "12", "14", "16", "18", "20", "22", "24",
                                                        "26", "28", "30", "32", "34", "26", "38", "40", "50"}
                                         << 5 << false << 20;
    // The accented letter is stored as UTF-8 in the source, so the text is converted explicitly.
    row("noise", "Label2") << "QLabel" << QRect(8, 57, 56, 15) << QString::fromUtf8("Déviation :") << none << -1 << true
                           << 0;
    // Index 7 of the values 1 to 20 selects "8".
    row("noise", "ComboBoxBruitDeviation")
        << "QComboBox" << QRect(8, 78, 113, 22) << QString() << numbers(1, 20) << 7 << false << 20;
    row("noise", "CheckBoxColorNoise") << "QCheckBox" << QRect(8, 106, 74, 17) << "Couleur" << none << 0 << false << 0;
    row("noise", "Button1") << "QPushButton" << QRect(9, 143, 73, 25) << "Appliquer" << none << -1 << false << 0;
    row("noise", "Button2") << "QPushButton" << QRect(88, 144, 58, 25) << "Annuler" << none << -1 << false << 0;

    row("tint", "Label18") << "QLabel" << QRect(6, 6, 98, 15) << "Choisir le couleur :" << none << -1 << false << 0;
    // The picker is neither a label, a button nor a combo box, so controls() checks only its
    // parent, class, font and geometry. Its colours are covered by the picker tests.
    row("tint", "ColorPickerHSV1") << "TColorPickerHSV" << QRect(9, 24, 145, 142) << QString() << none << -1 << false
                                   << 0;
    row("tint", "Label19") << "QLabel" << QRect(171, 10, 79, 15) << "Rayon interne :" << none << -1 << false << 0;
    // Index 3 selects "4", since "3" is also in this list.
    row("tint", "ComboBoxTeinteRayonInterne")
        << "QComboBox" << QRect(171, 24, 88, 22) << QString()
        << QStringList{"1", "2", "3", "4", "8", "16", "32", "64", "128"} << 3 << false << 0;
    row("tint", "Label20") << "QLabel" << QRect(171, 47, 78, 15) << "Rayon central :" << none << -1 << false << 0;
    // Index 5 selects "32".
    row("tint", "ComboBoxTeinteRayoncentral")
        << "QComboBox" << QRect(172, 61, 87, 22) << QString()
        << QStringList{"1", "2", "4", "8", "16", "32", "50", "64", "80", "128", "160", "256"} << 5 << false << 0;
    row("tint", "Label21") << "QLabel" << QRect(172, 84, 87, 15) << "Rayon ext. max :" << none << -1 << false << 0;
    // Index 6 selects "300".
    row("tint", "ComboBoxTeinteRayonExterneMax")
        << "QComboBox" << QRect(172, 99, 87, 22) << QString()
        << QStringList{"32", "64", "100", "128", "140", "256", "300", "400", "500"} << 6 << false << 0;
    row("tint", "Label22") << "QLabel" << QRect(172, 128, 51, 15) << QString::fromUtf8("Intensité :") << none << -1
                           << false << 0;
    // Index 1 selects "0.1"; the items are compared as text, decimal point included.
    row("tint", "ComboBoxTeinteColorIntensite")
        << "QComboBox" << QRect(172, 144, 87, 22) << QString()
        << QStringList{"0.05", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"} << 1 << false << 0;
    // The one wrapped label of this dialog: its 45 pixels make room for three lines of the 15
    // pixels the single-line labels have.
    row("tint", "Label1") << "QLabel" << QRect(8, 172, 228, 45)
                          << QString::fromUtf8("Le but ici est de colorer l'ovix légèrement. Le centre reste "
                                               "inchangé et le contour avec une teinte faible.")
                          << none << -1 << true << 0;
    row("tint", "Button1") << "QPushButton" << QRect(125, 239, 73, 25) << "Appliquer" << none << -1 << false << 0;
    row("tint", "Button2") << "QPushButton" << QRect(204, 239, 58, 25) << "Annuler" << none << -1 << false << 0;
}

void TestDialogs::controls()
{
    QFETCH(QString, dialog);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(int, state);
    QFETCH(bool, wordWrap);
    QFETCH(int, rowsShown);

    const auto d = makeDialog(dialog);
    // findChild searches all levels, so the parent is checked separately below. It must be the
    // dialog itself, because geometry() is relative to the parent and the expected rectangles are
    // relative to the dialog.
    auto* w = d->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->parentWidget(), d.get());
    // className() gives the exact class, so a control replaced by a subclass with its own
    // meta-object fails here, which a qobject_cast would let through.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
    // Qt sets this attribute on a widget that was given a font of its own. Such a widget would no
    // longer follow every change of the application font.
    QVERIFY2(!w->testAttribute(Qt::WA_SetFont), "the font comes from the application");

    if (auto* l = qobject_cast<QLabel*>(w)) {
        QCOMPARE(l->text(), text);
        QCOMPARE(l->wordWrap(), wordWrap);
        // A label keeps its place where the font lets its text fit there, and grows from it otherwise.
        if (fitsIn(l, geometry.size()))
            QCOMPARE(l->geometry(), geometry);
        // Holds whether or not the text fits: a label may grow to the right and downward, but its
        // top left corner stays put.
        QCOMPARE(l->pos(), geometry.topLeft());
        QVERIFY(l->width() >= geometry.width() && l->height() >= geometry.height());
        QVERIFY2(showsWholeText(l), qPrintable(text));
        // Labels stop here because the exact geometry test below does not allow for growth.
        return;
    }
    // Controls other than labels keep their rectangle exactly, whatever the font.
    QCOMPARE(w->geometry(), geometry);
    // QAbstractButton covers both push buttons and check boxes; only the check box has a checked
    // state to compare.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QCOMPARE(b->text(), text);
        if (auto* c = qobject_cast<QCheckBox*>(w))
            QCOMPARE(c->isChecked(), state == 1);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QVERIFY(!c->isEditable());
        // The items are gathered first so that one comparison covers their number, order and text.
        QStringList actual;
        for (int i = 0; i < c->count(); ++i)
            actual << c->itemText(i);
        QCOMPARE(actual, items);
        QCOMPARE(c->currentIndex(), state);
        if (rowsShown > 0)
            QCOMPARE(c->maxVisibleItems(), rowsShown);
    }
}

void TestDialogs::window_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    // Object names in the order in which fieldsOf() returns the widgets.
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("noise") << "noise"
                           << "Bruit CCD" << QSize(154, 176) << QStringList{"Label1",
                                                                            "ComboBoxBruitMoyenne",
                                                                            "Label2",
                                                                            "ComboBoxBruitDeviation",
                                                                            "CheckBoxColorNoise",
                                                                            "Button1",
                                                                            "Button2"};
    QTest::newRow("tint") << "tint" << QString::fromUtf8("Teindre légèrement l'ovix") << QSize(270, 272)
                          << QStringList{"Label18", "ColorPickerHSV1",
                                         "Label19", "ComboBoxTeinteRayonInterne",
                                         "Label20", "ComboBoxTeinteRayoncentral",
                                         "Label21", "ComboBoxTeinteRayonExterneMax",
                                         "Label22", "ComboBoxTeinteColorIntensite",
                                         "Label1",  "Button1",
                                         "Button2"};
}

void TestDialogs::window()
{
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QStringList, fields);

    const auto d = makeDialog(dialog);
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->size(), size);
    // Equal minimum and maximum sizes are what make the dialog impossible to resize.
    QCOMPARE(d->minimumSize(), size);
    QCOMPARE(d->maximumSize(), size);
    QVERIFY(!d->isVisible());
    // Cancel is already true before the dialog is ever shown, so a dialog that was never answered
    // counts as cancelled.
    QVERIFY(cancelOf(d.get()));
    QVERIFY(!d->testAttribute(Qt::WA_SetFont));
    QCOMPARE(d->font(), QApplication::font());

    const Qt::WindowFlags flags = d->windowFlags();
    // The type is a group of bits, not a single flag: Qt::Dialog includes the bit of Qt::Window.
    // The hints are masked off and the whole type is compared.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    // The main window reaches the controls through the fields: each must be the named control.
    QStringList names;
    for (QWidget* w : fieldsOf(d.get())) {
        // Checked before the name is read, because a field left null would crash on the next line.
        QVERIFY(w);
        names << w->objectName();
    }
    QCOMPARE(names, fields);
}

void TestDialogs::tabOrder_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("order");

    // The check box comes last, after both buttons, although it is placed above them.
    QTest::newRow("noise") << "noise"
                           << QStringList{"ComboBoxBruitMoyenne", "ComboBoxBruitDeviation", "Button1", "Button2",
                                          "CheckBoxColorNoise"};
    // The buttons come first here and the picker comes after three of the combo boxes, so the
    // order cannot be derived from the positions.
    QTest::newRow("tint") << "tint"
                          << QStringList{"Button1",
                                         "Button2",
                                         "ComboBoxTeinteRayonInterne",
                                         "ComboBoxTeinteRayoncentral",
                                         "ComboBoxTeinteRayonExterneMax",
                                         "ColorPickerHSV1",
                                         "ComboBoxTeinteColorIntensite"};
}

void TestDialogs::tabOrder()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, order);

    const auto d = makeDialog(dialog);
    // Read before the dialog is shown, so this is the order set up by its construction.
    QCOMPARE(tabChain(d.get()), order);

    // Shown, the dialog gives the focus to the first control of that order.
    QString focused;
    // Set up before exec(), which blocks until the dialog closes. The function runs while the
    // dialog is open, the only time its focus can be observed, and must close it so that exec()
    // returns.
    ModalCloser<QDialog> closer([&](QDialog* shown) {
        // If nothing has the focus, the name stays empty and the comparison at the end fails.
        if (QWidget* f = QApplication::focusWidget())
            focused = f->objectName();
        shown->close();
    });
    d->exec();
    // Tells a function that never ran apart from one that found the wrong focus.
    QVERIFY(closer.ran());
    QCOMPARE(focused, order.first());
}

void TestDialogs::labelsFollowTheFont_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("noise") << "noise";
    QTest::newRow("tint") << "tint";
}

void TestDialogs::labelsFollowTheFont()
{
    QFETCH(QString, dialog);
    const auto d = makeDialog(dialog);
    // Rectangles under the design font, keyed by widget, serve as the reference for both font
    // changes below.
    QHash<QWidget*, QRect> before;
    for (QWidget* w : fieldsOf(d.get()))
        before.insert(w, w->geometry());

    // A much larger application font: every label grows to show its text, nothing else moves.
    const QFont designFont = QApplication::font();
    QFont large = designFont;
    large.setPixelSize(17);
    QApplication::setFont(large);
    for (QWidget* w : fieldsOf(d.get())) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Only the position is compared for a label, since its size is expected to change;
            // showsWholeText decides whether it grew enough.
            QCOMPARE(l->pos(), before[w].topLeft());
            QVERIFY2(showsWholeText(l), qPrintable(l->objectName()));
        } else {
            QCOMPARE(w->geometry(), before[w]);
        }
    }

    // Back to the first font, the labels return to where they were.
    QApplication::setFont(designFont);
    // Labels are compared by full rectangle this time, so one that grew but did not shrink back
    // fails.
    for (QWidget* w : fieldsOf(d.get()))
        QCOMPARE(w->geometry(), before[w]);
}

// ---------------------------------------------------------------------------------------------
// Showing and ending

void TestDialogs::endings_data()
{
    QTest::addColumn<QString>("dialog");
    // Either the object name of a button to click, or the words "close" and "escape", which
    // endings() handles itself.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("cancel");

    // Gives eight rows, four endings for each dialog. Only "Appliquer" leaves Cancel false.
    for (const char* dialog : {"noise", "tint"}) {
        QTest::addRow("%s/Appliquer", dialog) << dialog << "Button1" << false;
        QTest::addRow("%s/Annuler", dialog) << dialog << "Button2" << true;
        QTest::addRow("%s/close box", dialog) << dialog << "close" << true;
        QTest::addRow("%s/Escape", dialog) << dialog << "escape" << true;
    }
}

void TestDialogs::endings()
{
    QFETCH(QString, dialog);
    QFETCH(QString, ending);
    QFETCH(bool, cancel);

    const auto d = makeDialog(dialog);
    // Start each showing from the opposite answer so that a handler that does nothing shows.
    cancelOf(d.get()) = !cancel;
    // Recorded inside the function and checked after exec(), once the dialog is closed.
    bool cancelWhenShown = false;
    ModalCloser<QDialog> closer([&](QDialog* shown) {
        // Must be read before the next line overwrites it. For "Annuler" the flag goes false
        // before exec(), true on showing, false again here, and the click has to make it true.
        cancelWhenShown = cancelOf(shown);
        cancelOf(shown) = !cancel; // the ending itself must set the answer
        if (ending == QLatin1String("close"))
            shown->close();
        else if (ending == QLatin1String("escape"))
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            QTest::mouseClick(shown->findChild<QPushButton*>(ending), Qt::LeftButton);
    });
    d->exec();
    QVERIFY(closer.ran());
    // Showing sets Cancel to true for every ending, even for "Appliquer", which then has to clear
    // it.
    QVERIFY(cancelWhenShown);
    QCOMPARE(cancelOf(d.get()), cancel);
    QVERIFY(!d->isVisible());
}

void TestDialogs::showingOrActivatingResetsCancel_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("noise") << "noise";
    QTest::newRow("tint") << "tint";
}

void TestDialogs::showingOrActivatingResetsCancel()
{
    QFETCH(QString, dialog);
    const auto d = makeDialog(dialog);

    // Coming back from another application while the dialog is open.
    cancelOf(d.get()) = false;
    // Sent by hand so that the test does not depend on the window system. sendEvent delivers the
    // event before it returns, so the flag can be checked at once.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(d.get(), &activate);
    QVERIFY(cancelOf(d.get()));

    // Shown where the window system does not activate it (or not yet).
    cancelOf(d.get()) = false;
    // Set before show() so that activation is not asked for and the showing itself has to reset
    // the flag.
    d->setAttribute(Qt::WA_ShowWithoutActivating);
    d->show();
    QVERIFY(cancelOf(d.get()));
    d->hide();
}

void TestDialogs::noiseChoicesSurviveShowings()
{
    // One object serves all three showings, since the test is about what it keeps between them.
    TFrmAddNoiseBackGround d;

    // First showing: the user changes everything, then cancels.
    ModalCloser<TFrmAddNoiseBackGround> first([](TFrmAddNoiseBackGround* w) {
        // Down moves the mean from index 5, "16", to index 6, "18". Up moves the deviation from
        // "8" to "7".
        QTest::keyClick(w->ComboBoxBruitMoyenne, Qt::Key_Down);
        QTest::keyClick(w->ComboBoxBruitDeviation, Qt::Key_Up);
        QTest::mouseClick(w->CheckBoxColorNoise, Qt::LeftButton);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
    });
    d.exec();
    QVERIFY(first.ran());
    QVERIFY(d.Cancel);
    QCOMPARE(d.ComboBoxBruitMoyenne->currentText(), QStringLiteral("18"));
    QCOMPARE(d.ComboBoxBruitDeviation->currentText(), QStringLiteral("7"));
    QVERIFY(d.CheckBoxColorNoise->isChecked());

    // Second showing starts from those choices; "Appliquer" keeps them.
    QStringList seen;
    // The values are read while the dialog is open, so a reset made on showing would be caught.
    ModalCloser<TFrmAddNoiseBackGround> second([&](TFrmAddNoiseBackGround* w) {
        seen << w->ComboBoxBruitMoyenne->currentText() << w->ComboBoxBruitDeviation->currentText()
             << (w->CheckBoxColorNoise->isChecked() ? "checked" : "unchecked");
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    });
    d.exec();
    QVERIFY(second.ran());
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    QCOMPARE(seen, (QStringList{"18", "7", "checked"}));
    QVERIFY(!d.Cancel);

    // Third showing: Cancel is true again as soon as the dialog shows.
    bool cancelWhenShown = false;
    // The second showing left Cancel false, so a true value here can only come from this new
    // showing.
    ModalCloser<TFrmAddNoiseBackGround> third([&](TFrmAddNoiseBackGround* w) {
        cancelWhenShown = w->Cancel;
        w->close();
    });
    d.exec();
    QVERIFY(third.ran());
    QVERIFY(cancelWhenShown);
    QVERIFY(d.Cancel);
    QCOMPARE(d.ComboBoxBruitMoyenne->currentText(), QStringLiteral("18"));
}

void TestDialogs::tintChoicesSurviveShowings()
{
    TFrmTeinteOvix d;

    // First showing: new radii, intensity and colour, then Escape while the picker has the focus.
    TColor32 picked = 0;
    // Each key press moves one item away from the default: "4" to "8", "32" to "50", "300" to
    // "256" and "0.1" to "0.2". These are the texts expected in the second showing.
    ModalCloser<TFrmTeinteOvix> first([&](TFrmTeinteOvix* w) {
        QTest::keyClick(w->ComboBoxTeinteRayonInterne, Qt::Key_Down);
        QTest::keyClick(w->ComboBoxTeinteRayoncentral, Qt::Key_Down);
        QTest::keyClick(w->ComboBoxTeinteRayonExterneMax, Qt::Key_Up);
        QTest::keyClick(w->ComboBoxTeinteColorIntensite, Qt::Key_Down);
        TColorPickerHSV* p = w->ColorPickerHSV1;
        // The right edge of the square gives full saturation. Staying 20 pixels above the bottom
        // avoids the lowest row, where every colour is black.
        QTest::mouseClick(p, Qt::LeftButton, {}, p->squareRect().bottomRight() - QPoint(0, 20));
        picked = p->SelectedColor();
        // With the focus on the picker, Escape is sent to the picker and not to the dialog, so it
        // must be passed on for the dialog to close.
        p->setFocus();
        QTest::keyClick(p, Qt::Key_Escape);
    });
    d.exec();
    QVERIFY(first.ran());
    QVERIFY(d.Cancel);
    QVERIFY(!d.isVisible());
    // If the pick were equal to the start colour, finding it again in the second showing would
    // prove nothing.
    QVERIFY(picked != TColorPickerHSV::DefaultColor);

    QStringList seen;
    TColor32 colourSeen = 0;
    ModalCloser<TFrmTeinteOvix> second([&](TFrmTeinteOvix* w) {
        seen << w->ComboBoxTeinteRayonInterne->currentText() << w->ComboBoxTeinteRayoncentral->currentText()
             << w->ComboBoxTeinteRayonExterneMax->currentText() << w->ComboBoxTeinteColorIntensite->currentText();
        colourSeen = w->ColorPickerHSV1->SelectedColor();
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    });
    d.exec();
    QVERIFY(second.ran());
    QCOMPARE(seen, (QStringList{"8", "50", "256", "0.2"}));
    // The picker must come back with the colour picked before the cancel, not with its default.
    QCOMPARE(colourSeen, picked);
    QVERIFY(!d.Cancel);
}

void TestDialogs::secondTwentySixReadsAsTwentySix()
{
    TFrmAddNoiseBackGround d;
    // The main window reads the mean as the selected text; both "26" items give the same mean.
    for (int index : {10, 15}) {
        d.ComboBoxBruitMoyenne->setCurrentIndex(index);
        bool ok = false;
        QCOMPARE(d.ComboBoxBruitMoyenne->currentText().toInt(&ok), 26);
        // toInt also reports through ok whether the text is a number at all.
        QVERIFY(ok);
    }
}

// ---------------------------------------------------------------------------------------------
// The colour picker

void TestDialogs::pickerStartsOnDefaultColour()
{
    const auto p = makePicker();
    // Colours are written as alpha, red, green, blue: alpha 255, red 250, green 128, blue 114.
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFA8072u});
    QCOMPARE(p->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(p->focusPolicy() & Qt::TabFocus);

    TFrmTeinteOvix d;
    QCOMPARE(d.ColorPickerHSV1->SelectedColor(), TColor32{0xFFFA8072u});

    // The start colour survives the trip through hue, saturation and value unchanged.
    float h = 0, s = 0, v = 0;
    // Hue, saturation and value all run from 0 to 1. The largest channel is 250 and the smallest
    // 114, so value is 250 / 255, saturation is 136 / 250 = 0.544, and hue is (128 - 114) / 136 /
    // 6, about 0.01716.
    RGBToHSV(0xFFFA8072u, h, s, v);
    QVERIFY(qAbs(h - 0.01715686f) < 1e-6f);
    QVERIFY(qAbs(s - 0.544f) < 1e-6f);
    QVERIFY(qAbs(v - 0.98039216f) < 1e-6f);
    QCOMPARE(HSVtoRGB(h, s, v, 255), TColor32{0xFFFA8072u});
}

void TestDialogs::pickerSquareCorners_data()
{
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<uint>("expected");

    // The start hue stays; saturation grows to the right and value upward.
    QTest::newRow("top left, white") << 0.0 << 0.0 << 0xFFFFFFFFu;
    // The start hue times 6 is about 0.103, and 0.103 of 255 gives a green of 26, or 0x1A, beside
    // full red and no blue.
    QTest::newRow("top right, the full start hue") << 1.0 << 0.0 << 0xFFFF1A00u;
    // At value 0 the saturation no longer matters, so both bottom corners are the same black.
    QTest::newRow("bottom left, black") << 0.0 << 1.0 << 0xFF000000u;
    QTest::newRow("bottom right, black") << 1.0 << 1.0 << 0xFF000000u;
}

void TestDialogs::pickerSquareCorners()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(uint, expected);

    const auto p = makePicker();
    QSignalSpy spy(p.get(), &TColorPickerHSV::colorChanged);
    QTest::mouseClick(p.get(), Qt::LeftButton, {}, centreOf(p->squareRect(), fx, fy));
    QCOMPARE(p->SelectedColor(), TColor32{expected});
    // A click is a press and a release, yet it must report the change just once.
    QCOMPARE(spy.count(), 1);
    // The signal carries the new colour, equal to what SelectedColor() returns.
    QCOMPARE(spy.at(0).at(0).value<TColor32>(), TColor32{expected});
}

void TestDialogs::pickerHueStrip()
{
    const auto p = makePicker();
    // Full saturation and value first, so the hue shows pure.
    QTest::mouseClick(p.get(), Qt::LeftButton, {}, p->squareRect().topRight());
    // Created after the first pick, so that pick is not counted below.
    QSignalSpy spy(p.get(), &TColorPickerHSV::colorChanged);

    const QRect strip = p->hueRect();
    // Hue runs from 0 on the top row to 1 on the bottom row, so pure green and blue lie at one and
    // two thirds of height - 1. A height of 133, for example, gives thirds of exactly 44 rows; a
    // remainder would put the pure hues between two rows.
    QVERIFY2((strip.height() - 1) % 3 == 0, "the thirds of the strip must fall on whole pixels");
    const int third = (strip.height() - 1) / 3;
    // The order matters for the signal count. The colour before the first case is the start hue,
    // so green, blue and red are each a change, while the last case picks red again.
    const struct
    {
        int y;
        TColor32 colour;
    } cases[] = {
        {strip.top() + third, 0xFF00FF00u},     // green
        {strip.top() + 2 * third, 0xFF0000FFu}, // blue
        {strip.top(), 0xFFFF0000u},             // red at the top
        {strip.bottom(), 0xFFFF0000u},          // and again at the bottom
    };
    for (const auto& c : cases) {
        QTest::mouseClick(p.get(), Qt::LeftButton, {}, QPoint(strip.center().x(), c.y));
        QCOMPARE(p->SelectedColor(), c.colour);
    }
    // Red to red at the bottom changes nothing and says nothing.
    QCOMPARE(spy.count(), 3);
}

void TestDialogs::pickerDragStaysInItsField()
{
    const auto p = makePicker();
    const QRect sq = p->squareRect();
    const QRect strip = p->hueRect();

    // A drag from the square keeps picking in the square, clamped, even over the strip.
    QTest::mousePress(p.get(), Qt::LeftButton, {}, sq.center());
    // Left of the square clamps saturation to 0 and below it clamps value to 0, which gives black.
    QTest::mouseMove(p.get(), QPoint(-40, sq.bottom() + 60));
    QCOMPARE(p->SelectedColor(), TColor32{0xFF000000u});
    // The x over the strip clamps to the right edge and the y to the top edge. The hue stays at
    // its start value, though this point lies in the strip, because the press was in the square.
    QTest::mouseMove(p.get(), QPoint(strip.center().x(), strip.top()));
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF1A00u}); // start hue at full saturation and value
    QTest::mouseRelease(p.get(), Qt::LeftButton, {}, QPoint(strip.center().x(), strip.top()));

    // A drag from the strip changes only the hue, clamped at its ends.
    QTest::mousePress(p.get(), Qt::LeftButton, {}, strip.center());
    // The x is over the square but only the height counts: one third down the strip is green. It
    // shows pure because the drag before this one ended at full saturation and value.
    QTest::mouseMove(p.get(), QPoint(sq.left(), strip.top() + (strip.height() - 1) / 3));
    QCOMPARE(p->SelectedColor(), TColor32{0xFF00FF00u});
    // Below the strip the hue clamps to its last row, which is red like the first.
    QTest::mouseMove(p.get(), QPoint(strip.center().x(), strip.bottom() + 100));
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF0000u});
    // Without a point, Qt Test releases at the centre of the widget. The colour checked at the end
    // is still red, so the release itself picks nothing.
    QTest::mouseRelease(p.get(), Qt::LeftButton);

    // Once released, moving picks nothing.
    QTest::mouseMove(p.get(), sq.topLeft());
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF0000u});
}

void TestDialogs::pickerShowsWhatItPicks()
{
    const auto p = makePicker();
    const QRect sq = p->squareRect();
    const QRect strip = p->hueRect();

    // Each point is far from the marker and the hue line left by the one before it.
    const QPoint squarePoints[] = {centreOf(sq, 0.1, 0.8), centreOf(sq, 0.8, 0.5), centreOf(sq, 0.3, 0.2),
                                   sq.topRight()};
    for (const QPoint& pt : squarePoints) {
        // The pixel is read before the click, since afterwards the marker is drawn at that point.
        // grab() renders the picker without it being shown on screen.
        const QRgb shown = p->grab().toImage().pixel(pt);
        QTest::mouseClick(p.get(), Qt::LeftButton, {}, pt);
        // Exact equality is asked for, so the painting and the picking must round to the same
        // colour at every point tried.
        QCOMPARE(p->SelectedColor(), TColor32{shown});
    }
    // At full saturation and value (the last point above) the strip shows the colours it picks.
    for (const double fy : {0.6, 0.25, 0.9}) {
        // Only the height is varied; the point stays in the middle column of the strip.
        const QPoint pt = centreOf(strip, 0.5, fy);
        const QRgb shown = p->grab().toImage().pixel(pt);
        QTest::mouseClick(p.get(), Qt::LeftButton, {}, pt);
        QCOMPARE(p->SelectedColor(), TColor32{shown});
    }
}

void TestDialogs::pickerKeepsColourAsSet()
{
    const auto p = makePicker();
    QSignalSpy spy(p.get(), &TColorPickerHSV::colorChanged);

    // Kept exactly, alpha included; setting it again is no change.
    p->setSelectedColor(0x00123456u);
    p->setSelectedColor(0x00123456u);
    QCOMPARE(p->SelectedColor(), TColor32{0x00123456u});
    // Two calls with the same value, one signal: only the first is a change.
    QCOMPARE(spy.count(), 1);

    // A colour set from outside moves the marker: a hue pick keeps its saturation and value.
    p->setSelectedColor(0xFF00FF00u);
    // The top of the strip is hue 0. Green has full saturation and value, so pure red results only
    // if these were taken over from the colour that was set.
    QTest::mouseClick(p.get(), Qt::LeftButton, {}, QPoint(p->hueRect().center().x(), p->hueRect().top()));
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF0000u});

    // A pick always gives alpha 255.
    p->setSelectedColor(0x00FFFFFFu);
    // The top left corner is white, the same red, green and blue as the colour just set, so alpha
    // is all that can change here.
    QTest::mouseClick(p.get(), Qt::LeftButton, {}, p->squareRect().topLeft());
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFFFFFFu});
}

void TestDialogs::pickerKeyboard()
{
    const auto p = makePicker();
    // Starting from the corner with saturation 0 and value 0, Up alone runs through the greys to
    // white, which separates its effect from that of Right.
    QTest::mouseClick(p.get(), Qt::LeftButton, {}, p->squareRect().bottomLeft()); // black
    QSignalSpy spy(p.get(), &TColorPickerHSV::colorChanged);

    // Up brightens, Right saturates, and neither goes past the edge of the square.
    for (int i = 0; i < p->squareRect().height() + 5; ++i)
        QTest::keyClick(p.get(), Qt::Key_Up);
    // The loop presses Up five times more than the square has rows, so white also shows that value
    // stops at its limit.
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFFFFFFu});
    for (int i = 0; i < p->squareRect().width() + 5; ++i)
        QTest::keyClick(p.get(), Qt::Key_Right);
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF1A00u});
    // Changes are reported along the way, not only when an edge is reached.
    QVERIFY(spy.count() > 2);

    // Page Down walks along the hues to the end of the strip.
    for (int i = 0; i < p->hueRect().height() + 5; ++i)
        QTest::keyClick(p.get(), Qt::Key_PageDown);
    // The end of the strip is red. The extra presses must leave it there: starting again from the
    // top and walking on would give another hue.
    QCOMPARE(p->SelectedColor(), TColor32{0xFFFF0000u});
}

// Supplies main(), which creates the application object and runs the tests. The class is declared
// in a source file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
