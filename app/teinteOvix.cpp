#include "teinteOvix.h"

#include "ColorPickerHSV.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

TFrmTeinteOvix* FrmTeinteOvix = nullptr;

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

QComboBox* comboBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                    std::initializer_list<const char*> items)
{
    auto* c = placed<QComboBox>(parent, name, left, top, width, height);
    for (const char* item : items)
        c->addItem(QLatin1String(item));
    return c;
}

} // namespace

TFrmTeinteOvix::TFrmTeinteOvix(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTeinteOvix"));
    setWindowTitle(QString::fromUtf8("Teindre légèrement l'ovix"));
    // Close box only, and a border that cannot be dragged; the font comes from the application.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(270, 272);

    // Controls that take the focus are created in tab order: the focus chain then starts from
    // "Appliquer" and a newly shown dialog gives it the focus.
    Button1 = placed<QPushButton>(this, "Button1", 125, 239, 73, 25);
    Button1->setText(QStringLiteral("Appliquer"));
    Button2 = placed<QPushButton>(this, "Button2", 204, 239, 58, 25);
    Button2->setText(QStringLiteral("Annuler"));

    Label19 = label(this, "Label19", 171, 10, 79, 15, QStringLiteral("Rayon interne :"));
    ComboBoxTeinteRayonInterne = comboBox(this, "ComboBoxTeinteRayonInterne", 171, 24, 88, 22,
                                          {"1", "2", "3", "4", "8", "16", "32", "64", "128"});
    Label20 = label(this, "Label20", 171, 47, 78, 15, QStringLiteral("Rayon central :"));
    ComboBoxTeinteRayoncentral = comboBox(this, "ComboBoxTeinteRayoncentral", 172, 61, 87, 22,
                                          {"1", "2", "4", "8", "16", "32", "50", "64", "80", "128", "160", "256"});
    Label21 = label(this, "Label21", 172, 84, 87, 15, QStringLiteral("Rayon ext. max :"));
    ComboBoxTeinteRayonExterneMax = comboBox(this, "ComboBoxTeinteRayonExterneMax", 172, 99, 87, 22,
                                             {"32", "64", "100", "128", "140", "256", "300", "400", "500"});

    // "le couleur" stands as the program has always shown it.
    Label18 = label(this, "Label18", 6, 6, 98, 15, QStringLiteral("Choisir le couleur :"));
    ColorPickerHSV1 = placed<TColorPickerHSV>(this, "ColorPickerHSV1", 9, 24, 145, 142);

    Label22 = label(this, "Label22", 172, 128, 51, 15, QString::fromUtf8("Intensité :"));
    // The intensities are written with "." whatever the user's locale; the main window reads them so.
    ComboBoxTeinteColorIntensite = comboBox(this, "ComboBoxTeinteColorIntensite", 172, 144, 87, 22,
                                            {"0.05", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"});

    Label1 = label(this, "Label1", 8, 172, 228, 45,
                   QString::fromUtf8("Le but ici est de colorer l'ovix légèrement. Le centre reste inchangé "
                                     "et le contour avec une teinte faible."));
    Label1->setWordWrap(true);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, ComboBoxTeinteRayonInterne);
    setTabOrder(ComboBoxTeinteRayonInterne, ComboBoxTeinteRayoncentral);
    setTabOrder(ComboBoxTeinteRayoncentral, ComboBoxTeinteRayonExterneMax);
    setTabOrder(ComboBoxTeinteRayonExterneMax, ColorPickerHSV1);
    setTabOrder(ColorPickerHSV1, ComboBoxTeinteColorIntensite);

    connect(Button1, &QPushButton::clicked, this, &TFrmTeinteOvix::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmTeinteOvix::Button2Click);

    for (QLabel* l : {Label18, Label19, Label20, Label21, Label22, Label1})
        m_labelPlaces.append({l, l->geometry()});
    fitLabels();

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

void TFrmTeinteOvix::FormActivate()
{
    Cancel = true;
}

void TFrmTeinteOvix::Button1Click()
{
    Cancel = false;
    QDialog::accept();
}

void TFrmTeinteOvix::Button2Click()
{
    Cancel = true;
    QDialog::reject();
}

void TFrmTeinteOvix::reject()
{
    Button2Click();
}

bool TFrmTeinteOvix::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TFrmTeinteOvix::showEvent(QShowEvent* e)
{
    // Activation alone would leave "Appliquer" of the previous showing standing where the window
    // system does not activate the dialog; every showing starts cancelled.
    Cancel = true;
    QDialog::showEvent(e);
}

void TFrmTeinteOvix::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        fitLabels();
    QDialog::changeEvent(e);
}

void TFrmTeinteOvix::fitLabels()
{
    for (const auto& [l, place] : m_labelPlaces)
        l->setGeometry(fittedLabelPlace(l, place, width()));
}
