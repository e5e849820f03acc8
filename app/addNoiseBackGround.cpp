#include "addNoiseBackGround.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TFrmAddNoiseBackGround* FrmAddNoiseBackGround = nullptr;

namespace {

template <class W>
W* placed(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

//! A label at its designed place, its text drawn from the top left.
QLabel* label(QWidget* parent, const char* name, int left, int top, int width, int height, const QString& text)
{
    auto* l = placed<QLabel>(parent, name, left, top, width, height);
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

//! The designed place of a label, grown when the font in use needs more room than the design font
//! did: wider up to the dialog's right edge, and taller rather than cut. Where the design font fits,
//! the place stays exactly as designed.
QRect fittedLabelPlace(const QLabel* l, const QRect& place, int dialogWidth)
{
    const int room = std::max(place.width(), dialogWidth - place.left());
    int w = place.width();
    int h = place.height();
    if (l->wordWrap()) {
        // A wrapped text keeps the lines it was designed with as long as the width allows.
        while (w < room && l->heightForWidth(w) > h)
            ++w;
        h = std::max(h, l->heightForWidth(w));
    } else {
        const QSize hint = l->sizeHint();
        w = std::clamp(hint.width(), w, room);
        h = std::max(h, hint.height());
    }
    return {place.topLeft(), QSize(w, h)};
}

} // namespace

TFrmAddNoiseBackGround::TFrmAddNoiseBackGround(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAddNoiseBackGround"));
    setWindowTitle(QStringLiteral("Bruit CCD"));
    // Close box only, and a border that cannot be dragged; the font comes from the application.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(154, 176);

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

    Button1 = placed<QPushButton>(this, "Button1", 9, 143, 73, 25);
    Button1->setText(QStringLiteral("Appliquer"));
    Button2 = placed<QPushButton>(this, "Button2", 88, 144, 58, 25);
    Button2->setText(QStringLiteral("Annuler"));

    setTabOrder(ComboBoxBruitMoyenne, ComboBoxBruitDeviation);
    setTabOrder(ComboBoxBruitDeviation, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBoxColorNoise);

    connect(Button1, &QPushButton::clicked, this, &TFrmAddNoiseBackGround::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmAddNoiseBackGround::Button2Click);

    for (QLabel* l : {Label1, Label2})
        m_labelPlaces.append({l, l->geometry()});
    fitLabels();

    FormCreate();
}

void TFrmAddNoiseBackGround::FormCreate()
{
    ComboBoxBruitMoyenne->setCurrentIndex(5);   // "16"
    ComboBoxBruitDeviation->setCurrentIndex(7); // "8"
}

void TFrmAddNoiseBackGround::FormActivate()
{
    Cancel = true;
}

void TFrmAddNoiseBackGround::Button1Click()
{
    Cancel = false;
    QDialog::accept();
}

void TFrmAddNoiseBackGround::Button2Click()
{
    Cancel = true;
    QDialog::reject();
}

void TFrmAddNoiseBackGround::reject()
{
    Button2Click();
}

bool TFrmAddNoiseBackGround::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TFrmAddNoiseBackGround::showEvent(QShowEvent* e)
{
    // Activation alone would leave "Appliquer" of the previous showing standing where the window
    // system does not activate the dialog; every showing starts cancelled.
    Cancel = true;
    QDialog::showEvent(e);
}

void TFrmAddNoiseBackGround::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        fitLabels();
    QDialog::changeEvent(e);
}

void TFrmAddNoiseBackGround::fitLabels()
{
    for (const auto& [l, place] : m_labelPlaces)
        l->setGeometry(fittedLabelPlace(l, place, width()));
}
