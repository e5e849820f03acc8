// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The modal dialog that asks for the tint ring: colour, three radii and intensity.
#pragma once

#include "app/ApplyCancelDialog.h"
#include "recipes/PictureRecipe.h"

class QComboBox;
class QLabel;
class TColorPickerHSV;

//! The tint ring's settings: colour, three radii and intensity.
class TFrmTeinteOvix : public TApplyCancelDialog
{
    Q_OBJECT

public:
    explicit TFrmTeinteOvix(QWidget* parent = nullptr);

    QLabel* Label18 = nullptr;
    TColorPickerHSV* ColorPickerHSV1 = nullptr;
    QLabel* Label19 = nullptr;
    QComboBox* ComboBoxTeinteRayonInterne = nullptr;
    QLabel* Label20 = nullptr;
    QComboBox* ComboBoxTeinteRayoncentral = nullptr;
    QLabel* Label21 = nullptr;
    QComboBox* ComboBoxTeinteRayonExterneMax = nullptr;
    QLabel* Label22 = nullptr;
    QComboBox* ComboBoxTeinteColorIntensite = nullptr;
    QLabel* Label1 = nullptr;

    void FormCreate();

    //! The tint step the dialog's choices make: the picker's colour, the three radii and the
    //! intensity (read with "." as its decimal separator, whatever the regional settings).
    [[nodiscard]] recipes::Tint tint() const;
};

extern TFrmTeinteOvix* FrmTeinteOvix;
