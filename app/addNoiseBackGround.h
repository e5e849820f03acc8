// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The modal dialog that asks for the sensor noise: mean, deviation and grey or colour.
#pragma once

#include "app/ApplyCancelDialog.h"
#include "recipes/PictureRecipe.h"

class QCheckBox;
class QComboBox;
class QLabel;

//! The sensor noise's settings: mean, deviation, and grey or colour.
class TFrmAddNoiseBackGround : public TApplyCancelDialog
{
    Q_OBJECT

public:
    explicit TFrmAddNoiseBackGround(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* ComboBoxBruitMoyenne = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBoxBruitDeviation = nullptr;
    QCheckBox* CheckBoxColorNoise = nullptr;

    void FormCreate();

    //! The noise step the dialog's choices make (its seed left at 0: the document draws one).
    [[nodiscard]] recipes::Noise noise() const;
};

extern TFrmAddNoiseBackGround* FrmAddNoiseBackGround;
