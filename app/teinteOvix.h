// The modal dialog that asks for the tint ring: colour, three radii and intensity.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QRect>

class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class TColorPickerHSV;

//! Created once at start-up and only hidden between showings, so every choice stays for the next
//! time. The main window reads Cancel and the controls after exec() returns.
class TFrmTeinteOvix : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmTeinteOvix(QWidget* parent = nullptr);

    //! True unless the last showing ended with "Appliquer".
    bool Cancel = true;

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
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void FormCreate();
    void FormActivate();
    void Button1Click();
    void Button2Click();

    //! Escape and the close box end the dialog like "Annuler".
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fitLabels();

    // Each label's designed place; fitLabels widens a label from there when its text needs it.
    QList<QPair<QLabel*, QRect>> m_labelPlaces;
};

extern TFrmTeinteOvix* FrmTeinteOvix;
