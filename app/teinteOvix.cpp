// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The tint ring dialog: its controls at their designed places and the choices it opens with.
#include "app/teinteOvix.h"

#include "app/ColorPickerHSV.h"
#include "app/FormParts.h"
#include "presets/TextNumbers.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TFrmTeinteOvix* FrmTeinteOvix = nullptr;

using gui::placed;
using gui::placedLabel;

namespace {

//! A list of the dialog at its designed place, ten rows shown when open.
QComboBox* comboBox(QWidget* parent, const char* name, const QRect& place, const QStringList& items)
{
    QComboBox* c = gui::dropDownList(parent, name, items, 10);
    c->setGeometry(place);
    return c;
}

} // namespace

TFrmTeinteOvix::TFrmTeinteOvix(QWidget* parent)
    : TApplyCancelDialog(parent, QStringLiteral("FrmTeinteOvix"), tr("Teindre légèrement l'ovix"), QSize(270, 272))
{

    // Controls that take the focus are created in tab order: the focus chain then starts from
    // "Appliquer" and a newly shown dialog gives it the focus.
    makeButtons(QRect(125, 239, 73, 25), QRect(204, 239, 58, 25));

    Label19 = placedLabel(this, "Label19", {171, 10, 79, 15}, tr("Rayon interne :"));
    ComboBoxTeinteRayonInterne = comboBox(this, "ComboBoxTeinteRayonInterne", {171, 24, 88, 22},
                                          {"1", "2", "3", "4", "8", "16", "32", "64", "128"});
    Label20 = placedLabel(this, "Label20", {171, 47, 78, 15}, tr("Rayon central :"));
    ComboBoxTeinteRayoncentral = comboBox(this, "ComboBoxTeinteRayoncentral", {172, 61, 87, 22},
                                          {"1", "2", "4", "8", "16", "32", "50", "64", "80", "128", "160", "256"});
    Label21 = placedLabel(this, "Label21", {172, 84, 87, 15}, tr("Rayon ext. max :"));
    ComboBoxTeinteRayonExterneMax = comboBox(this, "ComboBoxTeinteRayonExterneMax", {172, 99, 87, 22},
                                             {"32", "64", "100", "128", "140", "256", "300", "400", "500"});

    // "le couleur" stands as the program has always shown it.
    Label18 = placedLabel(this, "Label18", {6, 6, 98, 15}, tr("Choisir le couleur :"));
    ColorPickerHSV1 = placed<TColorPickerHSV>(this, "ColorPickerHSV1", 9, 24, 145, 142);

    Label22 = placedLabel(this, "Label22", {172, 128, 51, 15}, tr("Intensité :"));
    // The intensities are written with "." whatever the user's locale; the main window reads them so.
    ComboBoxTeinteColorIntensite = comboBox(this, "ComboBoxTeinteColorIntensite", {172, 144, 87, 22},
                                            {"0.05", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"});

    Label1 = placedLabel(this, "Label1", {8, 172, 228, 45},
                         tr("Le but ici est de colorer l'ovix légèrement. Le centre reste inchangé "
                            "et le contour avec une teinte faible."));
    Label1->setWordWrap(true);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, ComboBoxTeinteRayonInterne);
    setTabOrder(ComboBoxTeinteRayonInterne, ComboBoxTeinteRayoncentral);
    setTabOrder(ComboBoxTeinteRayoncentral, ComboBoxTeinteRayonExterneMax);
    setTabOrder(ComboBoxTeinteRayonExterneMax, ColorPickerHSV1);
    setTabOrder(ColorPickerHSV1, ComboBoxTeinteColorIntensite);

    keepLabelPlaces({Label18, Label19, Label20, Label21, Label22, Label1});

    FormCreate();
}

void TFrmTeinteOvix::FormCreate()
{
    ComboBoxTeinteRayonInterne->setCurrentIndex(3);    // "4"
    ComboBoxTeinteRayoncentral->setCurrentIndex(5);    // "32"
    ComboBoxTeinteRayonExterneMax->setCurrentIndex(6); // "300"
    ComboBoxTeinteColorIntensite->setCurrentIndex(1);  // "0.1"
    Cancel = true;
}

recipes::Tint TFrmTeinteOvix::tint() const
{
    recipes::Tint t;
    t.inner = numbers::strToInt(ComboBoxTeinteRayonInterne->currentText());
    t.central = numbers::strToInt(ComboBoxTeinteRayoncentral->currentText());
    t.outer = numbers::strToInt(ComboBoxTeinteRayonExterneMax->currentText());
    t.intensity = numbers::strToFloat(ComboBoxTeinteColorIntensite->currentText());
    t.color = ColorPickerHSV1->SelectedColor() & 0xFFFFFFu;
    return t;
}
