// The main window's final-image handlers: foreground stars, noise, tint, the picture history and
// saving the picture with its recipe.
#include "Unit1.h"

#include "ColorPickerHSV.h"
#include "FormParts.h"
#include "ImageHistoryManager.h"
#include "Image32.h"
#include "ImageFile.h"
#include "PictureFolder.h"
#include "PictureRecipe.h"
#include "PictureReplay.h"
#include "ProgramFiles.h"
#include "Rounding.h"
#include "Random.h"
#include "TextNumbers.h"
#include "addNoiseBackGround.h"
#include "teinteOvix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
    m_historyRecipes.clear();
    ComboBoxImageHistory->clear();
}

void TFrmMain::addHistoryVersion()
{
    if (!ImageHistory)
        return;
    ImageHistory->Save(Image32bits->Bitmap);
    m_historyRecipes.push_back(m_recipe);
    // Adding the first item would select it; the selection stays where it was.
    const int selected = ComboBoxImageHistory->currentIndex();
    ComboBoxImageHistory->addItem(QStringLiteral("Image v%1").arg(ImageHistory->GetCount()));
    ComboBoxImageHistory->setCurrentIndex(selected);
}

// Final image

bool TFrmMain::runStepDialog(QDialog* dialog)
{
    if (!dialog || !shape3d)
        return false;
    const QPoint cursor = QCursor::pos();
    const int halfHeight = static_cast<int>(roundHalfEven(dialog->frameGeometry().height() / 2.0));
    dialog->move(cursor.x(), cursor.y() - halfHeight);
    dialog->exec();
    return shape3d != nullptr;
}

void TFrmMain::ButtonAddNoiseClick()
{
    TFrmAddNoiseBackGround* dialog = FrmAddNoiseBackGround;
    if (!runStepDialog(dialog))
        return;
    const int mean = strToInt(dialog->ComboBoxBruitMoyenne->currentText());
    const int deviation = strToInt(dialog->ComboBoxBruitDeviation->currentText());
    const bool colorNoise = dialog->CheckBoxColorNoise->isChecked();
    if (!dialog->Cancel)
        applyRecordedStep(recipes::Noise{static_cast<double>(mean), static_cast<double>(deviation), colorNoise,
                                         rng::freshSeed()});
    // A cancelled dialog still adds a version, equal to the one before.
    addHistoryVersion();
}

void TFrmMain::ButtonAppliqueTeinteClick()
{
    TFrmTeinteOvix* dialog = FrmTeinteOvix;
    if (!runStepDialog(dialog))
        return;
    const int inner = strToInt(dialog->ComboBoxTeinteRayonInterne->currentText());
    const int peak = strToInt(dialog->ComboBoxTeinteRayoncentral->currentText());
    const int outer = strToInt(dialog->ComboBoxTeinteRayonExterneMax->currentText());
    // The intensity always uses "." as its decimal separator, whatever the regional settings.
    const double intensity = strToFloat(dialog->ComboBoxTeinteColorIntensite->currentText());
    const TColor32 color = dialog->ColorPickerHSV1->SelectedColor();
    if (!dialog->Cancel)
        applyRecordedStep(recipes::Tint{color & 0xFFFFFFu, inner, peak, outer, intensity});
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanPixelsClick()
{
    if (!shape3d)
        return;
    // The number picked plays no part: the pixel stars' density follows from their chances alone.
    applyRecordedStep(recipes::ForegroundPixels{rng::freshSeed()});
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanClick()
{
    if (!shape3d)
        return;
    const int count = strToInt(ComboBoxNbrEtoiles->currentText());
    const std::string& set = shape3d->avantPlanSpritesPath();
    if (set.empty()) {
        // No foreground set could be loaded yet: nothing to stamp, and nothing to record.
        shape3d->DrawAvantPlanStars(Image32bits->Bitmap, count);
    } else {
        applyRecordedStep(recipes::ForegroundStars{render::spriteSetName(set), count, rng::freshSeed()});
    }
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
    const int index = ComboBoxImageHistory->currentIndex();
    const TBitmap32* version = ImageHistory->GetAt(index);
    // Every version is stored with its recipe; a version without one is never shown, so that a save
    // cannot write one picture with another's recipe.
    Q_ASSERT(index < 0 || index >= ImageHistory->GetCount() || index < static_cast<int>(m_historyRecipes.size()));
    if (!version || index >= static_cast<int>(m_historyRecipes.size()))
        return;
    Image32bits->Bitmap.Assign(*version);
    m_recipe = m_historyRecipes[static_cast<std::size_t>(index)];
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
    // How the picture was made, beside it. A recipe that cannot be written fails the save as a
    // picture that cannot: the picture just written goes again, so a save leaves both files or neither.
    try {
        recipes::writeRecipeFile(pictures::recipePathOf(path), m_recipe);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    m_lastSavedPicture = path;
    showMessage(utf8("Image enregistrée : ") + QDir::toNativeSeparators(path));
}
