// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The sensor noise dialog: its controls at their designed places and the choices it opens with.
#include "app/addNoiseBackGround.h"

#include "app/FormParts.h"
#include "presets/TextNumbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TFrmAddNoiseBackGround* FrmAddNoiseBackGround = nullptr;

using gui::dropDownList;
using gui::placed;
using gui::placedLabel;

TFrmAddNoiseBackGround::TFrmAddNoiseBackGround(QWidget* parent)
    : TApplyCancelDialog(parent, QStringLiteral("FrmAddNoiseBackGround"), tr("Bruit CCD"), QSize(154, 176))
{
    // Controls that take the focus are created in tab order up to the buttons, so the focus chain
    // starts from the first list; setTabOrder below puts the check box last.
    Label1 = placedLabel(this, "Label1", {8, 8, 56, 15}, tr("Moyenne :"));
    Label1->setWordWrap(true);

    // The sixteenth item repeats 26 on purpose (where 36 would be expected): the list has always
    // read so and picking it gives a mean of 26.
    ComboBoxBruitMoyenne = dropDownList(this, "ComboBoxBruitMoyenne",
                                        {"5", "7", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30",
                                         "32", "34", "26", "38", "40", "50"},
                                        20);
    ComboBoxBruitMoyenne->setGeometry(8, 29, 113, 22);

    Label2 = placedLabel(this, "Label2", {8, 57, 56, 15}, tr("Déviation :"));
    Label2->setWordWrap(true);

    QStringList deviations;
    for (int i = 1; i <= 20; ++i)
        deviations << QString::number(i);
    ComboBoxBruitDeviation = dropDownList(this, "ComboBoxBruitDeviation", deviations, 20);
    ComboBoxBruitDeviation->setGeometry(8, 78, 113, 22);

    CheckBoxColorNoise = placed<QCheckBox>(this, "CheckBoxColorNoise", 8, 106, 74, 17);
    CheckBoxColorNoise->setText(tr("Couleur"));

    makeButtons(QRect(9, 143, 73, 25), QRect(88, 144, 58, 25));

    setTabOrder(ComboBoxBruitMoyenne, ComboBoxBruitDeviation);
    setTabOrder(ComboBoxBruitDeviation, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBoxColorNoise);

    keepLabelPlaces({Label1, Label2});

    FormCreate();
}

void TFrmAddNoiseBackGround::FormCreate()
{
    ComboBoxBruitMoyenne->setCurrentIndex(5);   // "16"
    ComboBoxBruitDeviation->setCurrentIndex(7); // "8"
}

recipes::Noise TFrmAddNoiseBackGround::noise() const
{
    recipes::Noise n;
    n.mean = numbers::strToInt(ComboBoxBruitMoyenne->currentText());
    n.deviation = numbers::strToInt(ComboBoxBruitDeviation->currentText());
    n.color = CheckBoxColorNoise->isChecked();
    return n;
}
