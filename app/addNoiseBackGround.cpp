#include "addNoiseBackGround.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

TFrmAddNoiseBackGround* FrmAddNoiseBackGround = nullptr;

using dialogparts::label;
using dialogparts::placed;

TFrmAddNoiseBackGround::TFrmAddNoiseBackGround(QWidget* parent)
    : TApplyCancelDialog(parent, QStringLiteral("FrmAddNoiseBackGround"), QStringLiteral("Bruit CCD"), QSize(154, 176))
{
    // Controls that take the focus are created in tab order up to the buttons, so the focus chain
    // starts from the first list; setTabOrder below puts the check box last.
    Label1 = label(this, "Label1", 8, 8, 56, 15, QStringLiteral("Moyenne :"));
    Label1->setWordWrap(true);

    ComboBoxBruitMoyenne = placed<QComboBox>(this, "ComboBoxBruitMoyenne", 8, 29, 113, 22);
    ComboBoxBruitMoyenne->setMaxVisibleItems(20);
    // The sixteenth item repeats 26 on purpose (where 36 would be expected): the list has always
    // read so and picking it gives a mean of 26.
    ComboBoxBruitMoyenne->addItems({QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("10"),
                                    QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
                                    QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                                    QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"),
                                    QStringLiteral("30"), QStringLiteral("32"), QStringLiteral("34"),
                                    QStringLiteral("26"), QStringLiteral("38"), QStringLiteral("40"),
                                    QStringLiteral("50")});

    Label2 = label(this, "Label2", 8, 57, 56, 15, QString::fromUtf8("Déviation :"));
    Label2->setWordWrap(true);

    ComboBoxBruitDeviation = placed<QComboBox>(this, "ComboBoxBruitDeviation", 8, 78, 113, 22);
    ComboBoxBruitDeviation->setMaxVisibleItems(20);
    for (int i = 1; i <= 20; ++i)
        ComboBoxBruitDeviation->addItem(QString::number(i));

    CheckBoxColorNoise = placed<QCheckBox>(this, "CheckBoxColorNoise", 8, 106, 74, 17);
    CheckBoxColorNoise->setText(QStringLiteral("Couleur"));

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
