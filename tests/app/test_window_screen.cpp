// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The window on the screen it gets: the picture in the screen's own pixels at every scale (CMake runs
// this test at 1, 1.5 and 2, and on a small screen), the window within the screen, "Dimension :"
// after resizes with each panel open, and the keyboard: the arrow keys on the picture and the radio
// buttons, and the focus shown on the bars and the picture.
#include "WindowFixture.h"
#include "app/AnimationDrift.h"
#include "app/DarkStyle.h"

#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <cmath>

class TestWindowScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void starPixelsAreScreenPixels();
    void windowFitsTheScreen();
    void dimensionAfterResizesWithEachPanel_data();
    void dimensionAfterResizesWithEachPanel();
    void arrowKeysTurnTheFocusedPicture();
    void radioButtonsMoveWithTheArrowKeys_data();
    void radioButtonsMoveWithTheArrowKeys();
    void focusShowsOnBarsAndPicture();

private:
    std::unique_ptr<ProgramFolder> folder;
    std::unique_ptr<WindowUnderTest> w;
};

namespace {

//! The scale this run was started at, as CMake asks for it.
double askedScale()
{
    const QByteArray s = qgetenv("QT_SCALE_FACTOR");
    return s.isEmpty() ? 1.0 : s.toDouble();
}

//! A view's pixels on the screen: the view drawn as the screen draws it, in the screen's pixels.
QImage onScreen(QWidget* view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

void TestWindowScreen::initTestCase()
{
    applyDarkStyle();
}

void TestWindowScreen::init()
{
    folder = std::make_unique<ProgramFolder>();
    folder->makeStandard();
    w = std::make_unique<WindowUnderTest>(*folder);
}

void TestWindowScreen::cleanup()
{
    w.reset();
    folder.reset();
}

void TestWindowScreen::starPixelsAreScreenPixels()
{
    TFrmMain* m = w->window;
    const double ratio = m->Image32bits->devicePixelRatioF();
    QCOMPARE(ratio, askedScale());

    // The picture has the view's size in the screen's pixels, and "Dimension :" says so.
    const QSize device(static_cast<int>(std::lround(m->PanelBackImage->width() * ratio)),
                       static_cast<int>(std::lround(m->PanelBackImage->height() * ratio)));
    QCOMPARE(QSize(w->picture().Width(), w->picture().Height()), device);
    QCOMPARE(m->labelImageDimension->text(),
             QStringLiteral("Dimension : %1x%2 pixels").arg(device.width()).arg(device.height()));
    QCOMPARE(m->centerX, device.width() / 2);

    // Every pixel of the picture is one pixel of the screen: the view on the screen is the picture,
    // pixel for pixel, both in pixels and in sprites.
    for (QRadioButton* mode : {m->RadioButtonPixel, m->RadioButtonRealiste}) {
        mode->click();
        const TBitmap32& pic = w->picture();
        QVERIFY(litPixels(pic) > 100);
        const QImage shown = onScreen(m->Image32bits);
        QCOMPARE(shown.size(), m->Image32bits->deviceSize());
        int differing = 0;
        QString first;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFFu) != (pic.Pixel(x, y) & 0xFFFFFFu) && differing++ == 0)
                    first = QStringLiteral("(%1, %2): %3 shown, %4 in the picture")
                                .arg(x)
                                .arg(y)
                                .arg(shown.pixel(x, y) & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                                .arg(pic.Pixel(x, y) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
        QVERIFY2(differing == 0,
                 qPrintable(QStringLiteral("%1 pixels differ, the first at %2").arg(differing).arg(first)));
    }

    // A single star pixel stays a single pixel on the screen.
    m->RadioButtonPixel->click();
    const QImage shown = onScreen(m->Image32bits);
    const TBitmap32& pic = w->picture();
    int lone = 0;
    for (int y = 1; y + 1 < pic.Height() && lone == 0; ++y)
        for (int x = 1; x + 1 < pic.Width() && lone == 0; ++x) {
            const auto lit = [&](int px, int py) { return (pic.Pixel(px, py) & 0xFFFFFFu) != 0; };
            if (lit(x, y) && !lit(x + 1, y) && !lit(x - 1, y) && !lit(x, y + 1) && !lit(x, y - 1)) {
                QVERIFY(shown.pixel(x, y) != qRgb(0, 0, 0));
                QCOMPARE(shown.pixel(x + 1, y), qRgb(0, 0, 0));
                QCOMPARE(shown.pixel(x, y + 1), qRgb(0, 0, 0));
                ++lone;
            }
        }
    QVERIFY2(lone > 0, "the fixture should hold a lone star pixel");

    // The saved picture has the screen's pixels too.
    const QString path = savePicture(m);
    QVERIFY(!path.isEmpty());
    QCOMPARE(QImage(path).size(), device);
}

void TestWindowScreen::windowFitsTheScreen()
{
    TFrmMain* m = w->window;
    const QRect available = m->screen()->availableGeometry();
    // The small screen CMake asks for is the one the window got.
    if (qgetenv("QT_QPA_PLATFORM").contains("small-screen"))
        QCOMPARE(available.size(), QSize(1024, 640));
    // Within the screen where it is wide enough for the bottom bar (the offscreen screen, 800 wide,
    // is not); its top left inside the screen always, so the title bar can be reached.
    QVERIFY(available.contains(m->frameGeometry().topLeft()));
    if (available.width() >= m->minimumWidth() + 8)
        QVERIFY2(available.contains(m->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                .arg(m->frameGeometry().x())
                                .arg(m->frameGeometry().y())
                                .arg(m->frameGeometry().width())
                                .arg(m->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    // Every button of the bottom bar is whole inside the window.
    for (QPushButton* b : {m->ButtonTypeOvix, m->ButtonOptionOvixEtoiles, m->ButtonOptionsAvantPlan, m->ButtonGo,
                           m->ButtonAnimateAndStop, m->Button1, m->ButtonSaveImage, m->Button3}) {
        const QRect inWindow(b->mapTo(m, QPoint(0, 0)), b->size());
        QVERIFY2(m->rect().contains(inWindow), qPrintable(b->objectName()));
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->objectName()));
    }
    // On a screen with room for it the window keeps its designed size.
    if (available.height() >= 725 + 40 && available.width() >= 924 + 8)
        QCOMPARE(m->size(), QSize(924, 725));
}

void TestWindowScreen::dimensionAfterResizesWithEachPanel_data()
{
    QTest::addColumn<QString>("panelButton");
    QTest::newRow("no panel") << QString();
    QTest::newRow("star type") << QStringLiteral("ButtonTypeOvix");
    QTest::newRow("cluster") << QStringLiteral("ButtonOptionOvixEtoiles");
    QTest::newRow("final image") << QStringLiteral("ButtonOptionsAvantPlan");
}

void TestWindowScreen::dimensionAfterResizesWithEachPanel()
{
    QFETCH(QString, panelButton);
    TFrmMain* m = w->window;
    auto said = [&] {
        return QStringLiteral("Dimension : %1x%2 pixels").arg(w->picture().Width()).arg(w->picture().Height());
    };
    if (!panelButton.isEmpty())
        m->findChild<QPushButton*>(panelButton)->click();
    const QSize available = m->screen()->availableGeometry().size();
    for (const QSize& size : {QSize(1000, 800), QSize(940, 640), QSize(1100, 700)}) {
        m->resize(size.boundedTo(available));
        QTRY_COMPARE(m->labelImageDimension->text(), said());
        QCOMPARE(w->picture().Width(), m->canvasWidth);
        QCOMPARE(w->picture().Height(), m->canvasHeight);
    }
    // Still right once the panel is closed, and the saved picture has that size.
    if (!panelButton.isEmpty())
        m->findChild<QPushButton*>(panelButton)->click();
    QCOMPARE(m->labelImageDimension->text(), said());
    const QString path = savePicture(m);
    QCOMPARE(QImage(path).size(), QSize(w->picture().Width(), w->picture().Height()));
}

void TestWindowScreen::arrowKeysTurnTheFocusedPicture()
{
    TFrmMain* m = w->window;
    m->Image32bits->setFocus(Qt::TabFocusReason);
    QVERIFY(m->Image32bits->hasFocus());
    const std::array<std::int32_t, 3> start = m->pictureRecipe().angles;
    const auto before = snapshot(w->picture());

    // Each key turns one axis by a drag's step, the way a mouse moving in that direction turns it.
    struct Press
    {
        Qt::Key key;
        int dx, dy;
    };
    std::int32_t x = m->mouseX;
    std::int32_t y = m->mouseY;
    for (const Press& p : {Press{Qt::Key_Right, 1, 0}, Press{Qt::Key_Right, 1, 0}, Press{Qt::Key_Down, 0, 1},
                           Press{Qt::Key_Left, -1, 0}, Press{Qt::Key_Up, 0, -1}, Press{Qt::Key_Up, 0, -1}}) {
        QTest::keyClick(m->windowHandle(), p.key);
        if (p.dx != 0)
            x = animation::dragStep(x, p.dx, 0);
        if (p.dy != 0)
            y = animation::dragStep(y, p.dy, 0);
        QCOMPARE(m->pictureRecipe().angles, (std::array<std::int32_t, 3>{x, y, 0}));
    }
    QVERIFY(m->pictureRecipe().angles != start);
    QVERIFY(!samePixels(*before, w->picture()));
    QCOMPARE(std::abs(animation::dragStep(0, 1, 0)), animation::kDragStep);

    // A drag goes on from where the keys left the turn.
    QTest::mousePress(m->Image32bits, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(m->Image32bits, QPoint(110, 110));
    QTest::mouseRelease(m->Image32bits, Qt::LeftButton, {}, QPoint(110, 110));
    QCOMPARE(m->pictureRecipe().angles[0], animation::dragStep(x, 110, 0));

    // The character keys do what they did: "p" saves, with the picture focused too.
    ModalCloser<QMessageBox> closer([](QMessageBox* box) { box->accept(); });
    QTest::keyClick(m->windowHandle(), 'p');
    QTRY_VERIFY(closer.ran());
    QVERIFY(!m->lastSavedPicture().isEmpty());
}

void TestWindowScreen::radioButtonsMoveWithTheArrowKeys_data()
{
    QTest::addColumn<QString>("panelButton");
    QTest::addColumn<QStringList>("radios");
    QTest::newRow("mode") << QStringLiteral("ButtonTypeOvix")
                          << QStringList{"RadioButtonPixel", "RadioButtonRealiste", "RadioButtonPhoto"};
    QTest::newRow("model") << QStringLiteral("ButtonOptionOvixEtoiles")
                           << QStringList{"RadioButtonModelPlummer", "RadioButtonModelGenerique"};
}

void TestWindowScreen::radioButtonsMoveWithTheArrowKeys()
{
    QFETCH(QString, panelButton);
    QFETCH(QStringList, radios);
    TFrmMain* m = w->window;
    m->findChild<QPushButton*>(panelButton)->click();
    auto radio = [&](qsizetype i) { return m->findChild<QRadioButton*>(radios[i % radios.size()]); };
    radio(0)->setFocus(Qt::TabFocusReason);
    QVERIFY(radio(0)->isChecked());
    // Down and Right go forward, round the end; Up and Left go back. The one reached is checked,
    // focused, and its handler has run (the picture's recipe follows the mode).
    for (qsizetype step = 1; step <= radios.size(); ++step) {
        QTest::keyClick(m->windowHandle(), step % 2 ? Qt::Key_Down : Qt::Key_Right);
        QVERIFY(radio(step)->isChecked());
        QVERIFY(radio(step)->hasFocus());
    }
    QTest::keyClick(m->windowHandle(), Qt::Key_Up);
    QVERIFY(radio(radios.size() - 1)->isChecked());
    QTest::keyClick(m->windowHandle(), Qt::Key_Left);
    QVERIFY(radio(radios.size() - 2)->isChecked());
    if (radios.size() == 3)
        QCOMPARE(m->pictureRecipe().mode, recipes::DrawMode::Sprites);
    else
        QCOMPARE(m->typeModelOvix, maPlummer);
}

void TestWindowScreen::focusShowsOnBarsAndPicture()
{
    TFrmMain* m = w->window;
    m->ButtonOptionOvixEtoiles->click();
    // Each bar looks different with the focus than without it.
    for (QScrollBar* bar : {m->ScrollBarNbrEtoiles, m->ScrollBarDiametre, m->ScrollBarZoom, m->ScrollBarEtalement}) {
        m->Button2->setFocus(Qt::TabFocusReason);
        const QImage without = onScreen(bar);
        bar->setFocus(Qt::TabFocusReason);
        QVERIFY(bar->hasFocus());
        QVERIFY2(onScreen(bar) != without, qPrintable(bar->objectName()));
    }
    // The picture shows its focus on the screen, never in the picture.
    m->BitBtn4->click();
    const auto before = snapshot(w->picture());
    m->ButtonGo->setFocus(Qt::TabFocusReason);
    const QImage without = onScreen(m->Image32bits);
    m->Image32bits->setFocus(Qt::TabFocusReason);
    QVERIFY(onScreen(m->Image32bits) != without);
    QVERIFY_SAME_PICTURE(w->picture(), *before);
    // The window still opens with the focus on the bar's first button, not on the picture.
    WindowUnderTest second(*folder);
    QTRY_VERIFY(second->ButtonTypeOvix->hasFocus());
}

QTEST_MAIN(TestWindowScreen)
#include "test_window_screen.moc"
