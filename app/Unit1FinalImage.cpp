// The main window's final-image handlers: foreground stars, noise, tint, the picture history and
// saving the picture.
#include "Unit1.h"

#include "ColorPickerHSV.h"
#include "FormParts.h"
#include "ImageHistoryManager.h"
#include "Image32.h"
#include "ImageFile.h"
#include "PictureFolder.h"
#include "ProgramFiles.h"
#include "TextNumbers.h"
#include "addNoiseBackGround.h"
#include "teinteOvix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QPushButton>

using gui::showMessage;
using gui::utf8;
using numbers::strToFloat;
using numbers::strToInt;
using namespace programfiles;

// ---------------------------------------------------------------------------------------------------
// History

void TFrmMain::clearHistory()
{
    if (ImageHistory)
        ImageHistory->Clear();
    ComboBoxImageHistory->clear();
}

void TFrmMain::addHistoryVersion()
{
    if (!ImageHistory)
        return;
    ImageHistory->Save(Image32bits->Bitmap);
    // Adding the first item would select it; the selection stays where it was.
    const int selected = ComboBoxImageHistory->currentIndex();
    ComboBoxImageHistory->addItem(QStringLiteral("Image v%1").arg(ImageHistory->GetCount()));
    ComboBoxImageHistory->setCurrentIndex(selected);
}

// Final image

void TFrmMain::ButtonAddNoiseClick()
{
    TFrmAddNoiseBackGround* dialog = FrmAddNoiseBackGround;
    if (!dialog || !shape3d)
        return;
    placeDialogAtCursor(dialog);
    dialog->exec();
    if (!shape3d)
        return;
    const int mean = strToInt(dialog->ComboBoxBruitMoyenne->currentText());
    const int deviation = strToInt(dialog->ComboBoxBruitDeviation->currentText());
    const bool colorNoise = dialog->CheckBoxColorNoise->isChecked();
    if (!dialog->Cancel)
        shape3d->addGaussianNoise(Image32bits->Bitmap, mean, deviation, colorNoise);
    // A cancelled dialog still adds a version, equal to the one before.
    addHistoryVersion();
}

void TFrmMain::ButtonAppliqueTeinteClick()
{
    TFrmTeinteOvix* dialog = FrmTeinteOvix;
    if (!dialog || !shape3d)
        return;
    placeDialogAtCursor(dialog);
    dialog->exec();
    if (!shape3d)
        return;
    const int inner = strToInt(dialog->ComboBoxTeinteRayonInterne->currentText());
    const int peak = strToInt(dialog->ComboBoxTeinteRayoncentral->currentText());
    const int outer = strToInt(dialog->ComboBoxTeinteRayonExterneMax->currentText());
    // The intensity always uses "." as its decimal separator, whatever the regional settings.
    const double intensity = strToFloat(dialog->ComboBoxTeinteColorIntensite->currentText());
    const TColor32 color = dialog->ColorPickerHSV1->SelectedColor();
    if (!dialog->Cancel)
        shape3d->tintOvixFast(Image32bits->Bitmap, color, inner, peak, outer, intensity);
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanPixelsClick()
{
    if (!shape3d)
        return;
    const int count = strToInt(ComboBoxNbrEtoiles->currentText());
    shape3d->DrawAvantPlanPixel(Image32bits->Bitmap, count);
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanClick()
{
    if (!shape3d)
        return;
    const int count = strToInt(ComboBoxNbrEtoiles->currentText());
    shape3d->DrawAvantPlanStars(Image32bits->Bitmap, count);
    addHistoryVersion();
}

void TFrmMain::ComboBoxTypeEtoilesAvantPlanChange()
{
    if (ComboBoxTypeEtoilesAvantPlan->currentText() == kBigForegroundStars)
        ComboBoxNbrEtoiles->setCurrentIndex(2);
    const int index = ComboBoxTypeEtoilesAvantPlan->currentIndex();
    ButtonAddEtoileAvantPlan->setEnabled(index > 0);
    if (index > 0 && shape3d)
        shape3d->loadStarsAvantPlanType1(toStd(m_folders.setPath(ComboBoxTypeEtoilesAvantPlan->currentText())));
}

void TFrmMain::ComboBoxImageHistoryClick()
{
    if (ComboBoxImageHistory->count() == 0 || !ImageHistory)
        return;
    const TBitmap32* version = ImageHistory->GetAt(ComboBoxImageHistory->currentIndex());
    if (!version)
        return;
    Image32bits->Bitmap.Assign(*version);
    if (shape3d)
        shape3d->setImageToBmpWorking(Image32bits->Bitmap);
}

void TFrmMain::ButtonSupprimerHistoriqueClick()
{
    clearHistory();
    DrawNewCluster();
}

void TFrmMain::ButtonRedrawOvixClick()
{
    drawPixels();
}

void TFrmMain::ButtonRedrawOvixMouseUp()
{
    currentModeRedraw();
}

void TFrmMain::ButtonSaveImageClick()
{
    // A save never replaces an earlier picture.
    const QString path = pictures::freePicturePath(m_folders.pictureFolderForSaving(), QDateTime::currentDateTime());
    imagefile::saveBmpFile(toStd(path), Image32bits->Bitmap, imagefile::BmpAlpha::Opaque);
    m_lastSavedPicture = path;
    showMessage(utf8("Image enregistrée : ") + QDir::toNativeSeparators(path));
}
