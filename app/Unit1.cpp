// The main window's life and its handlers: start-up, resizing, panels, full screen, keys, closing,
// and the handlers that generate, turn and redraw the cluster (the final-image handlers are in
// Unit1FinalImage.cpp).
#include "Unit1.h"

#include "Controls.h"
#include "FormParts.h"
#include "HandlerGuard.h"
#include "ImageHistoryManager.h"
#include "Image32.h"
#include "IniPresets.h"
#include "ProgramFiles.h"
#include "Random.h"
#include "TextNumbers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>

#include <initializer_list>
#include <string>
#include <vector>

TFrmMain* FrmMain = nullptr;

using gui::guarded;
using gui::showMessage;
using gui::utf8;
using numbers::strToInt;

using namespace programfiles;

// ---------------------------------------------------------------------------------------------------
// Window life: start-up, resizing, panels, full screen, keys and closing

TFrmMain::~TFrmMain()
{
    if (!m_closed)
        FormClose();
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::FormCreate()
{
    ImageHistory = new TImageHistoryManager;
    typeModelOvix = maPlummer;
    ScrollBarZoomPosition = ScrollBarZoom->value() / 1000.0;

    Image32bits->Bitmap.SetSize(200, 200);
    Image32bits->Bitmap.Clear(0xFFFFFFFFu);
    Image32bits->Bitmap.Changed();

    const QString startupSet = m_programFolder + kStartupSpriteSet;
    shape3d = new TGlobularCluster3D(Image32bits->width(), Image32bits->height(), toStd(startupSet));
    shape3d->PrecalculeSinCos(0.125);
    shape3d->setCanvasColor(0, 0);
    shape3d->setBmpOvixFullPath(toStd(startupSet));

    ComboBoxExempleOvix->setCurrentIndex(ComboBoxExempleOvix->count() > 0 ? 0 : -1);
    ComboBoxPixelColor->setCurrentIndex(0);
    ComboBoxBrightness->setCurrentIndex(12);

    getSubDirectories(m_programFolder);
    ComboBoxTypeEtoilesAvantPlan->insertItem(0, kNoForegroundSet);
    ComboBoxTypeEtoilesAvantPlan->setCurrentIndex(0);
    ComboBoxTypeEtoilesOvix->setCurrentIndex(ComboBoxTypeEtoilesOvix->findText(kStartupSpriteSet, Qt::MatchExactly));

    // A folder that cannot be created is not reported here; saving reports it later.
    QDir().mkpath(m_programFolder + kSaveFolder);

    readExempleOvixInifileGetListe();
    ComboBoxExempleOvixChange();
    ComboBoxNbrEtoiles->setCurrentIndex(5);
    prepareAnimation();
    ButtonGoClick();
}

void TFrmMain::FormResize()
{
    canvasWidth = PanelBackImage->width();
    canvasHeight = PanelBackImage->height();
    Image32bits->Bitmap.SetSize(canvasWidth, canvasHeight);
    centerX = canvasWidth / 2;
    centerY = canvasHeight / 2;
    if (shape3d) {
        shape3d->setCanvasDimension(canvasWidth, canvasHeight);
        currentModeRedraw();
    } else {
        Image32bits->Bitmap.Clear(clBlack32);
        Image32bits->Bitmap.Changed();
    }
    labelImageDimension->setText(QStringLiteral("Dimension : %1x%2 pixels")
                                     .arg(Image32bits->width())
                                     .arg(Image32bits->height()));
}

void TFrmMain::FormKeyPress(QChar key)
{
    if (key == QLatin1Char('p') || key == QLatin1Char('P')) {
        ButtonSaveImageClick();
        return;
    }
    leaveFullScreen();
}

void TFrmMain::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    animate = false;
    // A running animation loop sees the flag and ends before the engine goes.
    processPendingEvents();
    delete ImageHistory;
    ImageHistory = nullptr;
    delete shape3d;
    shape3d = nullptr;
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}

void TFrmMain::Button1Click()
{
    enterFullScreen();
}

void TFrmMain::Button3Click()
{
    close();
}

void TFrmMain::ButtonTypeOvixClick()
{
    PanelOptionOvixEtoiles->hide();
    PanelOptionsAvantPlan->hide();
    PanelTypeOvix->setVisible(PanelTypeOvix->isHidden());
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
    clearHistory();
}

void TFrmMain::ButtonOptionOvixEtoilesClick()
{
    PanelOptionOvixEtoiles->setVisible(PanelOptionOvixEtoiles->isHidden());
    PanelOptionsAvantPlan->hide();
    PanelTypeOvix->hide();
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
    clearHistory();
}

void TFrmMain::ButtonOptionsAvantPlanClick()
{
    PanelOptionOvixEtoiles->hide();
    PanelOptionsAvantPlan->setVisible(PanelOptionsAvantPlan->isHidden());
    PanelTypeOvix->hide();
    layOutPictureArea();
    // The final-image panel and the animation exclude each other.
    ButtonAnimateAndStop->setEnabled(PanelOptionsAvantPlan->isHidden());
    if (animate)
        ButtonAnimateAndStopClick();
}

void TFrmMain::BitBtn1Click()
{
    PanelTypeOvix->hide();
    layOutPictureArea();
}

void TFrmMain::BitBtn3Click()
{
    PanelOptionsAvantPlan->hide();
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
}

void TFrmMain::BitBtn4Click()
{
    PanelOptionOvixEtoiles->hide();
    layOutPictureArea();
}

void TFrmMain::PanelOptionsAvantPlanResize()
{
    clearHistory();
}

// ---------------------------------------------------------------------------------------------------
// Drawing helpers

void TFrmMain::currentModeRedraw()
{
    if (!shape3d)
        return;
    if (RadioButtonPixel->isChecked()) {
        shape3d->DrawRotatedGlobularClusterWithPixels(Image32bits->Bitmap, centerX, centerY,
                                                      static_cast<float>(ScrollBarZoomPosition));
        noteClusterDrawn(recipes::DrawMode::Pixels);
    } else {
        shape3d->DrawRotatedGlobularClusterWithStars(Image32bits->Bitmap, centerX, centerY,
                                                     static_cast<float>(ScrollBarZoomPosition));
        noteClusterDrawn(recipes::DrawMode::Sprites);
    }
}

void TFrmMain::drawPixels()
{
    if (!shape3d)
        return;
    shape3d->DrawRotatedGlobularClusterWithPixels(Image32bits->Bitmap, centerX, centerY,
                                                  static_cast<float>(ScrollBarZoomPosition));
    noteClusterDrawn(recipes::DrawMode::Pixels);
}

void TFrmMain::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---------------------------------------------------------------------------------------------------
// Cluster parameters

void TFrmMain::DrawNewCluster()
{
    if (!shape3d)
        return;
    const int diametre = ScrollBarDiametre->value();
    const double etalement = ScrollBarEtalement->value() / 100.0;
    const TmodelOvix model = typeModelOvix;
    const int colorMode = ComboBoxPixelColor->currentIndex();
    const int nbrEtoiles = ScrollBarNbrEtoiles->value();

    shape3d->create3DGlobularClusterWithPlummerModel(colorMode, nbrEtoiles, diametre, etalement, model);
    noteNewCluster(colorMode, nbrEtoiles, diametre, etalement, model);
    prepareAnimation();
    const animation::Angles angles = animation::roundedAngles(anim);
    shape3d->Rotate(angles.x, angles.y, angles.z);
    currentModeRedraw();
    prepareAnimation();

    ScrollBarNbrEtoiles->setToolTip(QString::number(ScrollBarNbrEtoiles->value()));
    ScrollBarEtalement->setToolTip(QString::number(ScrollBarEtalement->value()));
    ScrollBarDiametre->setToolTip(QString::number(ScrollBarDiametre->value()));
    clearHistory();
}

void TFrmMain::ButtonGoClick()
{
    DrawNewCluster();
}

void TFrmMain::ScrollBarZoomChange()
{
    ScrollBarZoomPosition = ScrollBarZoom->value() / 1000.0;
    currentModeRedraw();
    ScrollBarZoom->setToolTip(QLocale().toString(ScrollBarZoomPosition, 'g', 15));
}

void TFrmMain::RadioButtonModelPlummerClick()
{
    typeModelOvix = maPlummer;
    ComboBoxExempleOvixChange();
    DrawNewCluster();
}

void TFrmMain::RadioButtonModelGeneriqueClick()
{
    typeModelOvix = maGenerique;
    ComboBoxExempleOvixChange();
    DrawNewCluster();
}

void TFrmMain::Button2Click()
{
    ScrollBarEtalement->setValue(RadioButtonModelPlummer->isChecked() ? 66 : 40);
}

// ---------------------------------------------------------------------------------------------------
// Presets

QString TFrmMain::presetFilePath() const
{
    return m_programFolder + (RadioButtonModelPlummer->isChecked() ? kPresetPlummer : kPresetGenerique);
}

void TFrmMain::readExempleOvixInifileGetListe()
{
    const QString path = presetFilePath();
    if (!QFileInfo(path).isFile()) {
        showMessage(QStringLiteral("Le fichier ") + QDir::toNativeSeparators(path) + QStringLiteral(" n'existe pas."));
        return;
    }
    const std::vector<std::string> sections = presets::readSectionNames(toStd(path));
    ComboBoxExempleOvix->clear();
    for (const std::string& name : sections)
        ComboBoxExempleOvix->addItem(presets::displayName(name), QByteArray::fromStdString(name));
    ComboBoxExempleOvix->setCurrentIndex(ComboBoxExempleOvix->count() > 0 ? 0 : -1);
}

void TFrmMain::ComboBoxExempleOvixChange()
{
    // An empty list has no preset to apply.
    if (ComboBoxExempleOvix->currentIndex() < 0)
        return;
    const QVariant raw = ComboBoxExempleOvix->currentData();
    const std::string section =
        raw.isValid() ? raw.toByteArray().toStdString() : ComboBoxExempleOvix->currentText().toStdString();
    const presets::PresetFile file(toStd(presetFilePath()));

    // Each bar that moves runs its own handler before the next key is read.
    ScrollBarNbrEtoiles->setValue(strToInt(QString::fromStdString(file.value(section, "NbrEtoiles", "30000"))));
    ScrollBarDiametre->setValue(strToInt(QString::fromStdString(file.value(section, "Diametre", "13"))));
    ScrollBarZoom->setValue(strToInt(QString::fromStdString(file.value(section, "Zoom", "7"))));
    ScrollBarEtalement->setValue(strToInt(QString::fromStdString(file.value(section, "Etalement", "66"))));
}

void TFrmMain::ButtonReloadIniOvixPredefiniClick()
{
    readExempleOvixInifileGetListe();
}

void TFrmMain::ButtonSaveAsOvixPredefiniClick()
{
    const QString name = QInputDialog::getText(this, utf8("Ovix d'étoiles"), utf8("Nom désiré"), QLineEdit::Normal,
                                               QString());
    if (name.trimmed().isEmpty())
        return;
    presets::writePreset(toStd(presetFilePath()), name.toStdString(),
                             {{"NbrEtoiles", std::to_string(ScrollBarNbrEtoiles->value())},
                              {"Diametre", std::to_string(ScrollBarDiametre->value())},
                              {"Zoom", std::to_string(ScrollBarZoom->value())},
                              {"Etalement", std::to_string(ScrollBarEtalement->value())}});
    ButtonReloadIniOvixPredefiniClick();
}

// ---------------------------------------------------------------------------------------------------
// Star appearance

void TFrmMain::getSubDirectories(const QString& Path)
{
    ComboBoxTypeEtoilesOvix->clear();
    const QDir dir(Path);
    if (dir.exists()) {
        // Sorted by name, so that the lists are the same on every machine.
        const QStringList names =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            const QString fullPath = dir.absoluteFilePath(name);
            if (fullPath.contains(QStringLiteral("etoilesOvix"), Qt::CaseSensitive))
                ComboBoxTypeEtoilesOvix->addItem(name);
            if (fullPath.contains(QStringLiteral("etoilesAvantPlan"), Qt::CaseSensitive))
                ComboBoxTypeEtoilesAvantPlan->addItem(name);
        }
    }
    ComboBoxTypeEtoilesOvix->setCurrentIndex(ComboBoxTypeEtoilesOvix->count() > 0 ? 0 : -1);
}

void TFrmMain::RadioButtonPixelClick()
{
    ComboBoxBrightness->setEnabled(false);
    ComboBoxPixelColor->setEnabled(true);
    ComboBoxTypeEtoilesOvix->setEnabled(false);
    drawPixels();
}

void TFrmMain::RadioButtonRealisteClick()
{
    ComboBoxBrightness->setEnabled(true);
    ComboBoxPixelColor->setEnabled(false);
    ComboBoxTypeEtoilesOvix->setEnabled(true);
    if (shape3d) {
        shape3d->DrawRotatedGlobularClusterWithStars(Image32bits->Bitmap, centerX, centerY,
                                                     static_cast<float>(ScrollBarZoomPosition));
        noteClusterDrawn(recipes::DrawMode::Sprites);
    }
}

void TFrmMain::ComboBoxPixelColorChange()
{
    if (!shape3d)
        return;
    // New random colours from a seed of their own, kept so that the picture can be made again.
    const int scheme = ComboBoxPixelColor->currentIndex();
    const std::uint64_t seed = rng::freshSeed();
    shape3d->setStarsColorTypeSeeded(scheme, seed);
    m_cluster.recolor = recipes::Recolor{scheme, seed};
    if (RadioButtonPixel->isChecked())
        drawPixels();
}

void TFrmMain::ComboBoxTypeEtoilesOvixClick()
{
    if (!shape3d || ComboBoxTypeEtoilesOvix->currentIndex() < 0)
        return;
    const std::string path = toStd(m_programFolder + ComboBoxTypeEtoilesOvix->currentText());
    shape3d->setBmpOvixFullPath(path);
    processPendingEvents();
    // The window may have closed while the pending events ran.
    if (!shape3d)
        return;
    shape3d->loadStarsOvix(path);
    ComboBoxBrightnessChange();
    ButtonGoClick();
}

void TFrmMain::ComboBoxBrightnessChange()
{
    if (!shape3d || ComboBoxBrightness->currentIndex() < 0)
        return;
    const int v = strToInt(ComboBoxBrightness->currentText());
    if (v >= 0)
        shape3d->ChangeOvixStarsIncreaseBrightness(v);
    else
        shape3d->ChangeOvixStarsDecreaseBrightness(-v);
    DrawNewCluster();
}

// ---------------------------------------------------------------------------------------------------
// Animation and mouse rotation

void TFrmMain::prepareAnimation()
{
    animation::restart(anim);
}

void TFrmMain::goAnimate()
{
    while (animate) {
        if (!shape3d) {
            animate = false;
            break;
        }
        animation::nextFrame(anim);
        const animation::Angles angles = animation::roundedAngles(anim);
        shape3d->Rotate(angles.x, angles.y, angles.z);
        currentModeRedraw();
        processPendingEvents();
    }
}

void TFrmMain::ButtonAnimateAndStopClick()
{
    if (!shape3d)
        return;
    const bool wasRunning = animate;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxTypeEtoilesAvantPlan, ButtonBruitCCD,
                                                      ButtonAddEtoileAvantPlanPixels, ComboBoxNbrEtoiles})
        w->setEnabled(wasRunning);
    if (!wasRunning) {
        ButtonAnimateAndStop->setText(utf8("Arrêter l'animation"));
        animate = true;
        goAnimate();
    } else {
        ButtonAnimateAndStop->setText(utf8("Animation 3D"));
        animate = false;
    }
}

void TFrmMain::Image32bitsMouseDown(int, int)
{
    mouseClicked = true;
}

void TFrmMain::Image32bitsMouseUp(int, int)
{
    mouseClicked = false;
}

void TFrmMain::Image32bitsMouseMove(int X, int Y)
{
    if (!mouseClicked || !shape3d)
        return;
    // Every move turns both angles, measured from where the previous move ended.
    mouseX = animation::dragStep(mouseX, X, mouseClickedPosition.x());
    mouseY = animation::dragStep(mouseY, Y, mouseClickedPosition.y());
    shape3d->Rotate(mouseX, mouseY, 0);
    currentModeRedraw();
    mouseClickedPosition = QPoint(X, Y);
}
