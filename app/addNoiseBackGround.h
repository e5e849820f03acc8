// The modal dialog that asks for the sensor noise: mean, deviation and grey or colour.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QRect>

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QPushButton;
class QShowEvent;

//! Created once at start-up and only hidden between showings, so every choice stays for the next
//! time. The main window reads Cancel and the controls after exec() returns.
class TFrmAddNoiseBackGround : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAddNoiseBackGround(QWidget* parent = nullptr);

    //! True unless the last showing ended with "Appliquer".
    bool Cancel = true;

    QLabel* Label1 = nullptr;
    QComboBox* ComboBoxBruitMoyenne = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ComboBoxBruitDeviation = nullptr;
    QCheckBox* CheckBoxColorNoise = nullptr;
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

extern TFrmAddNoiseBackGround* FrmAddNoiseBackGround;
