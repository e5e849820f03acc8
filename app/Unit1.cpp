#include "Unit1.h"

#include "Controls.h"
#include "HandlerGuard.h"
#include "ImageHistoryManager.h"
#include "Image32.h"
#include "IniPresets.h"
#include "Random.h"
#include "Rounding.h"
#include "addNoiseBackGround.h"
#include "teinteOvix.h"
#include "ColorPickerHSV.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

TFrmMain* FrmMain = nullptr;

using ovixgui::guarded;

namespace {

// Folder and file names beside the program.
const QString kStartupSpriteSet = QStringLiteral("etoilesOvix-noir&blanc-2");
const QString kSaveFolder = QStringLiteral("imagesSauvagarder");
const QString kPresetPlummer = QStringLiteral("ExempleOvixModelPlummer.ini");
const QString kPresetGenerique = QStringLiteral("ExempleOvixModelGenerique.ini");
const QString kNoForegroundSet = QStringLiteral("Choissisez...");
const QString kBigForegroundStars = QStringLiteral("etoilesAvantPlan-grossesEtoiles-1");

constexpr int kDesignWidth = 924;
constexpr int kDesignHeight = 725;
constexpr int kBottomBarHeight = 94;
constexpr int kPictureAreaDesignHeight = kDesignHeight - kBottomBarHeight;
constexpr int kHeightPanelOptionOvixEtoiles = 152;
constexpr int kHeightPanelOptionsAvantPlan = 126;
constexpr int kHeightPanelTypeOvix = 65;
//! One full turn in steps of 1/8 degree; 0 and 2880 are the same orientation.
constexpr int kFullTurn = 2880;

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

//! A label with a bold font of the given pixel size.
QLabel* boldLabel(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

//! Narrows a label's letter spacing just enough for its text to fit width pixels: the fallback faces
//! run a little wider than the interface font the layout was drawn for.
void fitLabel(QLabel* label, int width)
{
    QFont f = label->font();
    for (int percent = 100; percent >= 90; --percent) {
        f.setLetterSpacing(QFont::PercentageSpacing, percent);
        if (QFontMetrics(f).horizontalAdvance(label->text()) <= width)
            break;
    }
    label->setFont(f);
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent, const QString& hint = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

//! An option panel of the picture area: hidden, as wide as the design, with its bold title at the
//! top left and its close button "X" at the top right, anchored to the right edge.
TPanel* optionPanel(QWidget* area, const QString& name, int height, QLabel*& title, const QString& titleName,
                    const QString& titleText, const QRect& titlePlace, QPushButton*& close,
                    const QString& closeName, const QRect& closePlace)
{
    auto* p = new TPanel(area, kDesignWidth);
    p->setObjectName(name);
    p->setFrameShape(QFrame::StyledPanel);
    p->setAutoFillBackground(true);
    p->resize(kDesignWidth, height);
    p->hide();
    title = boldLabel(titleText, 13, p);
    title->setObjectName(titleName);
    p->place(title, titlePlace.x(), titlePlace.y(), titlePlace.width(), titlePlace.height());
    close = button(closeName, QStringLiteral("X"), p, utf8("Fermer ce panneau"));
    p->place(close, closePlace.x(), closePlace.y(), closePlace.width(), closePlace.height(), TPanel::AnchorRight);
    return p;
}

QComboBox* dropDownList(const QString& name, const QStringList& items, int rowsShown, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    c->addItems(items);
    c->setMaxVisibleItems(rowsShown);
    c->setCurrentIndex(-1);
    return c;
}

QScrollBar* parameterBar(const QString& name, int min, int max, int position, QWidget* parent)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(min, max);
    bar->setValue(position);
    // One step per arrow click and per click in the track.
    bar->setSingleStep(1);
    bar->setPageStep(1);
    return bar;
}

QFrame* separator(const QString& name, QWidget* parent, int width)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedWidth(width);
    f->setFocusPolicy(Qt::NoFocus);
    return f;
}

//! A text read as a decimal integer, the way every number of the window is read; "+10" reads as 10.
int strToInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::runtime_error(("'" + text + "' is not a valid integer value").toStdString());
    return v;
}

std::string toStd(const QString& s)
{
    return s.toStdString();
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction

TFrmMain::TFrmMain(const QString& programFolder, QWidget* parent) : QMainWindow(parent)
{
    m_programFolder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');

    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(utf8("Générateur d'ovix globulaires (version 2.1)"));
    // The smallest window is 940 x 650 with its frame, about 924 x 611 inside it.
    setMinimumSize(924, 611);
    resize(kDesignWidth, kDesignHeight);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    buildPictureArea();
    buildBottomBar();
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelBackImage, 1);
    layout->addWidget(Panel1, 0);

    // Until the first layout the picture area has its design size, which the engine is created with.
    PanelBackImage->setGeometry(0, 0, kDesignWidth, kPictureAreaDesignHeight);
    layOutPictureArea();

    connectHandlers();
    setTabOrders();

    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kDesignWidth / 2, kDesignHeight / 2));
    }

    guarded([this] { FormCreate(); });
}

TFrmMain::~TFrmMain()
{
    if (!m_closed)
        FormClose();
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::buildBottomBar()
{
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kBottomBarHeight);
    Panel1->setFrameShape(QFrame::StyledPanel);

    Label16 = boldLabel(utf8("Propriétés"), 13, Panel1);
    Label16->setObjectName(QStringLiteral("Label16"));
    ButtonTypeOvix = button(QStringLiteral("ButtonTypeOvix"), utf8("Type d'étoiles composant l'ovix..."), Panel1,
                            utf8("Définir le type d'étoiles composant l'ovix"));
    ButtonOptionOvixEtoiles = button(QStringLiteral("ButtonOptionOvixEtoiles"),
                                     utf8("Propriétés de l'ovix d'étoiles..."), Panel1,
                                     utf8("Propriétés de l'ovix d'étoiles"));
    ButtonOptionsAvantPlan = button(QStringLiteral("ButtonOptionsAvantPlan"), utf8("Étoiles en avant plan..."),
                                    Panel1, utf8("Ajouter des étoiles en avant plan pour une image finale"));
    // The design caption has two blanks; after the first stop the caption has one.
    ButtonAnimateAndStop = button(QStringLiteral("ButtonAnimateAndStop"), utf8("Animation  3D"), Panel1,
                                  utf8("Animer l'ovix d'étoiles en 3D"));
    ButtonGo = button(QStringLiteral("ButtonGo"), utf8("Nouvelle ovix d'étoiles"), Panel1);
    Button1 = button(QStringLiteral("Button1"), utf8("Pleine écran"), Panel1);
    labelImageDimension = new QLabel(utf8("Dimension :"), Panel1);
    labelImageDimension->setObjectName(QStringLiteral("labelImageDimension"));
    {
        QFont f = labelImageDimension->font();
        f.setPixelSize(11);
        labelImageDimension->setFont(f);
        // Two lines when needed, so that the bar fits the smallest window.
        labelImageDimension->setWordWrap(true);
        labelImageDimension->setFixedWidth(108);
    }
    ButtonSaveImage = button(QStringLiteral("ButtonSaveImage"), utf8("Sauvegarder (Touche p)"), Panel1,
                             utf8("L'image sera sauvegarder dans le répertoire /imagesSauvagarder"));
    Button3 = button(QStringLiteral("Button3"), utf8("Quitter"), Panel1, utf8("Quitter l'apllication"));

    for (QPushButton* b : {ButtonTypeOvix, ButtonOptionOvixEtoiles, ButtonOptionsAvantPlan, ButtonAnimateAndStop,
                           ButtonGo, Button1, ButtonSaveImage, Button3}) {
        b->setMinimumHeight(28);
        b->setMinimumWidth(b->sizeHint().width());
    }

    // Left group: two buttons on the first row, the third centred below them.
    auto* properties = new QGridLayout;
    properties->setHorizontalSpacing(6);
    properties->setVerticalSpacing(4);
    properties->addWidget(Label16, 0, 0, 1, 4);
    properties->addWidget(ButtonTypeOvix, 1, 0, 1, 2);
    properties->addWidget(ButtonOptionOvixEtoiles, 1, 2, 1, 2);
    properties->addWidget(ButtonOptionsAvantPlan, 2, 1, 1, 2);

    auto* animation = new QVBoxLayout;
    animation->setSpacing(4);
    animation->addWidget(ButtonAnimateAndStop);
    animation->addWidget(ButtonGo);

    auto* save = new QVBoxLayout;
    save->setSpacing(4);
    save->addWidget(ButtonSaveImage);
    save->addWidget(Button3);

    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 4, 6, 4);
    bar->setSpacing(6);
    bar->addLayout(properties);
    bar->addWidget(separator(QStringLiteral("Bevel1"), Panel1, 2));
    bar->addLayout(animation);
    bar->addWidget(separator(QStringLiteral("Bevel2"), Panel1, 2));
    bar->addWidget(Button1);
    // The right group keeps to the bar's right edge.
    bar->addStretch(1);
    bar->addWidget(separator(QStringLiteral("Bevel3"), Panel1, 2));
    bar->addWidget(labelImageDimension);
    bar->addLayout(save);
}

void TFrmMain::buildPictureArea()
{
    auto* area = new TPanel(this, kDesignWidth);
    area->setObjectName(QStringLiteral("PanelBackImage"));
    PanelBackImage = area;

    Image32bits = new TImage32(PanelBackImage);
    Image32bits->setObjectName(QStringLiteral("Image32bits"));

    buildPanelOptionOvixEtoiles();
    buildPanelOptionsAvantPlan();
    buildPanelTypeOvix();

    area->setOnResize([this] {
        layOutPictureArea();
        guarded([this] { FormResize(); });
    });
}

void TFrmMain::buildPanelOptionOvixEtoiles()
{
    TPanel* p = optionPanel(PanelBackImage, QStringLiteral("PanelOptionOvixEtoiles"), kHeightPanelOptionOvixEtoiles,
                            Label15, QStringLiteral("Label15"), utf8("Propriétés de l'ovix d'étoiles"),
                            QRect(8, 5, 300, 18), BitBtn4, QStringLiteral("BitBtn4"),
                            QRect(kDesignWidth - 32, 4, 25, 25));
    PanelOptionOvixEtoiles = p;

    Label5 = new QLabel(utf8("Model :"), p);
    Label5->setObjectName(QStringLiteral("Label5"));
    p->place(Label5, 8, 34, 50, 18);
    RadioButtonModelPlummer = new QRadioButton(utf8("Plummer"), p);
    RadioButtonModelPlummer->setObjectName(QStringLiteral("RadioButtonModelPlummer"));
    RadioButtonModelPlummer->setToolTip(utf8("La formule de Plummer est celle utilisé pour étudier les ovix globulaires"));
    RadioButtonModelPlummer->setChecked(true);
    p->place(RadioButtonModelPlummer, 62, 32, 86, 22);
    RadioButtonModelGenerique = new QRadioButton(utf8("Générique (ovix plus compacte)"), p);
    RadioButtonModelGenerique->setObjectName(QStringLiteral("RadioButtonModelGenerique"));
    RadioButtonModelGenerique->setToolTip(
        utf8("La formule générique à été proposé par l'IA (intelligence artificielle)"));
    p->place(RadioButtonModelGenerique, 152, 32, 230, 22);

    Label6 = new QLabel(utf8("Exemples d'ovix prédéfini :"), p);
    Label6->setObjectName(QStringLiteral("Label6"));
    p->place(Label6, 398, 34, 170, 18);
    ComboBoxExempleOvix = dropDownList(QStringLiteral("ComboBoxExempleOvix"),
                                       {utf8("Sélection..."), utf8("Style M13"), utf8("Style Omega Century"),
                                        utf8("Style M3"), utf8("Style M37"), utf8("Ovix ouvert"), utf8("Etalé")},
                                       20, p);
    p->place(ComboBoxExempleOvix, 570, 31, 190, 24);
    ButtonReloadIniOvixPredefini = button(QStringLiteral("ButtonReloadIniOvixPredefini"), QStringLiteral("R"), p,
                                          utf8("Recharger le fichier d'exemple (fichier .ini)"));
    p->place(ButtonReloadIniOvixPredefini, 766, 31, 26, 24);
    ButtonSaveAsOvixPredefini =
        button(QStringLiteral("ButtonSaveAsOvixPredefini"), utf8("Sauvegarder"), p,
               utf8("Sauvegarder les 4 propriétés avec un nom. Sera sauvegarder comme ovix prédéfini"));
    p->place(ButtonSaveAsOvixPredefini, 798, 31, 100, 24);

    struct BarRow
    {
        QLabel*& label;
        const char* labelName;
        const char* caption;
        QScrollBar*& bar;
        const char* barName;
        int min, max, position;
    };
    const BarRow rows[] = {
        {Label1, "Label1", "Nbr. étoiles :", ScrollBarNbrEtoiles, "ScrollBarNbrEtoiles", 50, 100000, 30000},
        {Label2, "Label2", "Diamètre :", ScrollBarDiametre, "ScrollBarDiametre", 1, 100, 1},
        {Label4, "Label4", "Zoom :", ScrollBarZoom, "ScrollBarZoom", 1, 100000, 30},
        {Label9, "Label9", "Étalement :", ScrollBarEtalement, "ScrollBarEtalement", 1, 400, 66},
    };
    int top = 62;
    for (const BarRow& row : rows) {
        row.label = new QLabel(utf8(row.caption), p);
        row.label->setObjectName(QString::fromLatin1(row.labelName));
        p->place(row.label, 8, top, 90, 18);
        row.bar = parameterBar(QString::fromLatin1(row.barName), row.min, row.max, row.position, p);
        top += 22;
    }
    p->place(ScrollBarNbrEtoiles, 100, 62, kDesignWidth - 110, 18, TPanel::AnchorLeftRight);
    p->place(ScrollBarDiametre, 100, 84, kDesignWidth - 110, 18, TPanel::AnchorLeftRight);
    p->place(ScrollBarZoom, 100, 106, kDesignWidth - 110, 18, TPanel::AnchorLeftRight);
    // The spread bar is shorter: "D" stands at its right end.
    p->place(ScrollBarEtalement, 100, 128, kDesignWidth - 146, 18, TPanel::AnchorLeftRight);
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("D"), p,
                     utf8("Valeur par défaut pour les ovix selon le model d'ovix en cours"));
    p->place(Button2, kDesignWidth - 40, 125, 30, 24, TPanel::AnchorRight);
}

void TFrmMain::buildPanelOptionsAvantPlan()
{
    TPanel* p = optionPanel(PanelBackImage, QStringLiteral("PanelOptionsAvantPlan"), kHeightPanelOptionsAvantPlan,
                            Label14, QStringLiteral("Label14"), utf8("Options fond du ciel et étoiles en avant plan"),
                            QRect(11, 6, 282, 20), BitBtn3, QStringLiteral("BitBtn3"), QRect(892, 6, 25, 25));
    PanelOptionsAvantPlan = p;
    p->setToolTip(utf8("Redessine l'ovix pour recommencer"));
    fitLabel(Label14, 282);

    auto label = [p](QLabel*& l, const char* name, const QString& text, int left, int top, int width) {
        l = new QLabel(text, p);
        l->setObjectName(QString::fromLatin1(name));
        p->place(l, left, top, width, 18);
    };

    ButtonRedrawOvix = new TMouseUpButton(utf8("Redessiner l'ovix"), p);
    ButtonRedrawOvix->setObjectName(QStringLiteral("ButtonRedrawOvix"));
    ButtonRedrawOvix->setAutoDefault(false);
    p->place(ButtonRedrawOvix, 295, 6, 129, 24);
    label(Label20, "Label20", utf8("Historique des changements  :"), 430, 9, 166);
    ComboBoxImageHistory = dropDownList(QStringLiteral("ComboBoxImageHistory"), {}, 10, p);
    ComboBoxImageHistory->setToolTip(utf8("Sélectionner une version précédante. Note : Si vous quitter ce panneau ou "
                                          "redimensionner l'application, l'historique sera vidé."));
    p->place(ComboBoxImageHistory, 596, 6, 96, 22);
    ButtonSupprimerHistorique = button(QStringLiteral("ButtonSupprimerHistorique"), QStringLiteral("S"), p,
                                       utf8("Vidé l'historique pour libérer la mémoire"));
    p->place(ButtonSupprimerHistorique, 696, 5, 25, 25);

    label(Label12, "Label12", utf8("Fond du ciel :"), 11, 37, 150);
    ButtonBruitCCD = button(QStringLiteral("ButtonBruitCCD"), utf8("Ajouter du bruit CCD..."), p,
                            utf8("Ajouter du bruit thermique comme un vrai CCD "));
    p->place(ButtonBruitCCD, 9, 55, 154, 24);
    label(Label10, "Label10", utf8("Étoiles (pixels) :"), 187, 37, 88);
    ButtonAddEtoileAvantPlanPixels = button(QStringLiteral("ButtonAddEtoileAvantPlanPixels"), utf8("Ajouter"), p,
                                            utf8("Ajouter des étoiles sous forme de pixels"));
    p->place(ButtonAddEtoileAvantPlanPixels, 185, 55, 83, 24);
    label(Label8, "Label8", utf8("Sélection d'étoiles (bitmap) :"), 288, 37, 236);
    ComboBoxTypeEtoilesAvantPlan = dropDownList(QStringLiteral("ComboBoxTypeEtoilesAvantPlan"), {}, 20, p);
    ComboBoxTypeEtoilesAvantPlan->setToolTip(utf8("Sélectionner des type d'étoiles en avant plan"));
    p->place(ComboBoxTypeEtoilesAvantPlan, 286, 56, 237, 22);
    label(Label17, "Label17", utf8("Nombre d'étoiles :"), 529, 37, 120);
    // 510 and 2024 stand in the list as they are, not 512 and 2048.
    ComboBoxNbrEtoiles = dropDownList(QStringLiteral("ComboBoxNbrEtoiles"),
                                      {"1", "2", "4", "8", "16", "32", "64", "128", "256", "510", "1024", "2024", "4096"},
                                      25, p);
    p->place(ComboBoxNbrEtoiles, 529, 56, 50, 22);
    ButtonAddEtoileAvantPlan = button(QStringLiteral("ButtonAddEtoileAvantPlan"), utf8("Ajouter"), p,
                                      utf8("Ajouter des étoiles en avant plan"));
    ButtonAddEtoileAvantPlan->setEnabled(false);
    p->place(ButtonAddEtoileAvantPlan, 585, 55, 51, 24);
    label(Label18, "Label18", utf8("Appliquer un teinte :"), 659, 37, 130);
    ButtonAppliqueTeinte = button(QStringLiteral("ButtonAppliqueTeinte"), utf8("Appliquer..."), p,
                                  utf8("Appliquer un teinte à l'ovix (Anneau de couleur autour du centre)"));
    p->place(ButtonAppliqueTeinte, 662, 57, 108, 24);

    // The note names the two buttons in double quotes and has two blanks before "pour enregistrer".
    Label11 = new QLabel(utf8("Note : Ces options sont disponibles quand il n'y a pas d'animation. Utilisez cette "
                              "section pour produire une image finale. Utiliser le bouton \"Redessiner l'ovix\" "
                              "pour recommencer ou \"Sauvegarder\"  pour enregistrer l'image actuelle. ATTENTION : "
                              "Ajuster la taille de la fenètre en premier, si vous comptez sauvegarder l'image."),
                         p);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setWordWrap(true);
    {
        QFont f = Label11->font();
        f.setPixelSize(11);
        Label11->setFont(f);
    }
    // Two lines at the designed font; taller only when the face standing in for it needs more room.
    p->place(Label11, 12, 90, 832, std::max(26, Label11->heightForWidth(832)));

    Panel4 = separator(QStringLiteral("Panel4"), p, 3);
    p->place(Panel4, 277, 30, 3, 54);
    Panel5 = separator(QStringLiteral("Panel5"), p, 3);
    p->place(Panel5, 172, 30, 3, 54);
    Panel6 = separator(QStringLiteral("Panel6"), p, 3);
    p->place(Panel6, 647, 30, 3, 54);

    p->setOnResize([this] { guarded([this] { PanelOptionsAvantPlanResize(); }); });
}

void TFrmMain::buildPanelTypeOvix()
{
    TPanel* p = optionPanel(PanelBackImage, QStringLiteral("PanelTypeOvix"), kHeightPanelTypeOvix, Label13,
                            QStringLiteral("Label13"),
                            utf8("Chossir entre étoiles sous forme de pixels ou de bitmaps"), QRect(8, 4, 500, 18),
                            BitBtn1, QStringLiteral("BitBtn1"), QRect(kDesignWidth - 32, 4, 25, 25));
    PanelTypeOvix = p;

    RadioButtonPixel = new QRadioButton(utf8("Pixels :"), p);
    RadioButtonPixel->setObjectName(QStringLiteral("RadioButtonPixel"));
    RadioButtonPixel->setChecked(true);
    p->place(RadioButtonPixel, 8, 32, 72, 22);
    ComboBoxPixelColor = dropDownList(QStringLiteral("ComboBoxPixelColor"),
                                      {utf8("Teinte de gris"), utf8("Teine bleue"), utf8("Teine rouge"),
                                       utf8("Bleu-gris"), utf8("En couleur!"), utf8("Jaune-Orange")},
                                      20, p);
    p->place(ComboBoxPixelColor, 82, 32, 170, 24);
    RadioButtonRealiste = new QRadioButton(utf8("Bitmap"), p);
    RadioButtonRealiste->setObjectName(QStringLiteral("RadioButtonRealiste"));
    p->place(RadioButtonRealiste, 266, 32, 72, 22);
    Label7 = new QLabel(utf8("Type étoile : "), p);
    Label7->setObjectName(QStringLiteral("Label7"));
    p->place(Label7, 342, 35, 80, 18);
    ComboBoxTypeEtoilesOvix = dropDownList(QStringLiteral("ComboBoxTypeEtoilesOvix"), {}, 20, p);
    ComboBoxTypeEtoilesOvix->setEnabled(false);
    p->place(ComboBoxTypeEtoilesOvix, 422, 32, 174, 24);
    Label3 = new QLabel(utf8("Brillance : "), p);
    Label3->setObjectName(QStringLiteral("Label3"));
    p->place(Label3, 610, 35, 70, 18);
    ComboBoxBrightness = dropDownList(QStringLiteral("ComboBoxBrightness"),
                                      {"-120", "-110", "-100", "-90", "-80", "-70", "-60", "-50", "-40", "-30", "-20",
                                       "-10", "0", "+10", "+20", "+30", "+40", "+50", "+60", "+70", "+80"},
                                      40, p);
    ComboBoxBrightness->setEnabled(false);
    p->place(ComboBoxBrightness, 682, 32, 80, 24);
}

void TFrmMain::connectHandlers()
{
    // Every handler runs inside the guard, so no error reaches Qt.
    auto on = [this](auto* sender, auto signal, void (TFrmMain::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };

    on(ButtonTypeOvix, &QPushButton::clicked, &TFrmMain::ButtonTypeOvixClick);
    on(ButtonOptionOvixEtoiles, &QPushButton::clicked, &TFrmMain::ButtonOptionOvixEtoilesClick);
    on(ButtonOptionsAvantPlan, &QPushButton::clicked, &TFrmMain::ButtonOptionsAvantPlanClick);
    on(ButtonAnimateAndStop, &QPushButton::clicked, &TFrmMain::ButtonAnimateAndStopClick);
    on(ButtonGo, &QPushButton::clicked, &TFrmMain::ButtonGoClick);
    on(Button1, &QPushButton::clicked, &TFrmMain::Button1Click);
    on(ButtonSaveImage, &QPushButton::clicked, &TFrmMain::ButtonSaveImageClick);
    on(Button3, &QPushButton::clicked, &TFrmMain::Button3Click);
    on(BitBtn1, &QPushButton::clicked, &TFrmMain::BitBtn1Click);
    on(BitBtn3, &QPushButton::clicked, &TFrmMain::BitBtn3Click);
    on(BitBtn4, &QPushButton::clicked, &TFrmMain::BitBtn4Click);

    // A bar fires only when its position really changes, by the user or by the program.
    on(ScrollBarNbrEtoiles, &QScrollBar::valueChanged, &TFrmMain::DrawNewCluster);
    on(ScrollBarDiametre, &QScrollBar::valueChanged, &TFrmMain::DrawNewCluster);
    on(ScrollBarEtalement, &QScrollBar::valueChanged, &TFrmMain::DrawNewCluster);
    on(ScrollBarZoom, &QScrollBar::valueChanged, &TFrmMain::ScrollBarZoomChange);
    on(Button2, &QPushButton::clicked, &TFrmMain::Button2Click);

    // A radio button's handler runs when it becomes checked, by a click or by the program.
    auto whenChecked = [this](QRadioButton* radio, void (TFrmMain::*handler)()) {
        connect(radio, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked)
                guarded([this, handler] { (this->*handler)(); });
        });
    };
    whenChecked(RadioButtonModelPlummer, &TFrmMain::RadioButtonModelPlummerClick);
    whenChecked(RadioButtonModelGenerique, &TFrmMain::RadioButtonModelGeneriqueClick);
    whenChecked(RadioButtonPixel, &TFrmMain::RadioButtonPixelClick);
    whenChecked(RadioButtonRealiste, &TFrmMain::RadioButtonRealisteClick);

    // Lists react to the user's picks only (activated); selecting from the program raises nothing.
    on(ComboBoxExempleOvix, &QComboBox::activated, &TFrmMain::ComboBoxExempleOvixChange);
    on(ButtonReloadIniOvixPredefini, &QPushButton::clicked, &TFrmMain::ButtonReloadIniOvixPredefiniClick);
    on(ButtonSaveAsOvixPredefini, &QPushButton::clicked, &TFrmMain::ButtonSaveAsOvixPredefiniClick);
    on(ComboBoxPixelColor, &QComboBox::activated, &TFrmMain::ComboBoxPixelColorChange);
    on(ComboBoxTypeEtoilesOvix, &QComboBox::activated, &TFrmMain::ComboBoxTypeEtoilesOvixClick);
    on(ComboBoxBrightness, &QComboBox::activated, &TFrmMain::ComboBoxBrightnessChange);

    connect(Image32bits, &TImage32::mouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                guarded([=, this] { Image32bitsMouseDown(x, y); });
            });
    connect(Image32bits, &TImage32::mouseMove, this, [this](Qt::KeyboardModifiers, int x, int y) {
        guarded([=, this] { Image32bitsMouseMove(x, y); });
    });
    connect(Image32bits, &TImage32::mouseUp, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        guarded([=, this] { Image32bitsMouseUp(x, y); });
    });

    on(ButtonBruitCCD, &QPushButton::clicked, &TFrmMain::ButtonAddNoiseClick);
    on(ButtonAppliqueTeinte, &QPushButton::clicked, &TFrmMain::ButtonAppliqueTeinteClick);
    on(ButtonAddEtoileAvantPlanPixels, &QPushButton::clicked, &TFrmMain::ButtonAddEtoileAvantPlanPixelsClick);
    on(ButtonAddEtoileAvantPlan, &QPushButton::clicked, &TFrmMain::ButtonAddEtoileAvantPlanClick);
    on(ComboBoxTypeEtoilesAvantPlan, &QComboBox::activated, &TFrmMain::ComboBoxTypeEtoilesAvantPlanChange);
    on(ComboBoxImageHistory, &QComboBox::activated, &TFrmMain::ComboBoxImageHistoryClick);
    on(ButtonSupprimerHistorique, &QPushButton::clicked, &TFrmMain::ButtonSupprimerHistoriqueClick);
    on(ButtonRedrawOvix, &QPushButton::clicked, &TFrmMain::ButtonRedrawOvixClick);
    connect(ButtonRedrawOvix, &TMouseUpButton::mouseUp, this,
            [this](Qt::MouseButton) { guarded([this] { ButtonRedrawOvixMouseUp(); }); });
}

void TFrmMain::setTabOrders()
{
    auto chain = [](std::initializer_list<QWidget*> widgets) {
        QWidget* previous = nullptr;
        for (QWidget* w : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    };
    chain({ButtonTypeOvix, ButtonOptionOvixEtoiles, ButtonOptionsAvantPlan, ButtonAnimateAndStop, ButtonGo, Button1,
           ButtonSaveImage, Button3});
    chain({ComboBoxExempleOvix, ButtonReloadIniOvixPredefini, ButtonSaveAsOvixPredefini, ScrollBarNbrEtoiles,
           ScrollBarDiametre, ScrollBarZoom, ScrollBarEtalement, Button2, BitBtn4, RadioButtonModelPlummer,
           RadioButtonModelGenerique});
    chain({ButtonBruitCCD, ButtonAddEtoileAvantPlanPixels, ComboBoxTypeEtoilesAvantPlan, ComboBoxNbrEtoiles,
           ButtonAppliqueTeinte, BitBtn3, ButtonAddEtoileAvantPlan, ButtonRedrawOvix, ComboBoxImageHistory,
           ButtonSupprimerHistorique});
    chain({RadioButtonPixel, ComboBoxPixelColor, RadioButtonRealiste, ComboBoxTypeEtoilesOvix, ComboBoxBrightness,
           BitBtn1});
    for (QScrollBar* bar : {ScrollBarNbrEtoiles, ScrollBarDiametre, ScrollBarZoom, ScrollBarEtalement})
        bar->setFocusPolicy(Qt::StrongFocus);
}

void TFrmMain::layOutPictureArea()
{
    // The open option panel sits at the bottom of the area; the view fills what is left above it.
    const int w = PanelBackImage->width();
    const int h = PanelBackImage->height();
    int taken = 0;
    for (TPanel* panel : {PanelOptionOvixEtoiles, PanelOptionsAvantPlan, PanelTypeOvix}) {
        if (!panel->isHidden()) {
            const int ph = panel->height();
            panel->setGeometry(0, h - ph, w, ph);
            panel->raise();
            taken = ph;
        }
    }
    Image32bits->setGeometry(0, 0, w, std::max(0, h - taken));
}

// ---------------------------------------------------------------------------------------------------
// Start-up, resizing, panels, full screen, keys and closing

void TFrmMain::FormCreate()
{
    ImageHistory = new TImageHistoryManager;
    typeModelOvix = maPlummer;
    ScrollBarZoomPosition = ScrollBarZoom->value() / 1000.0;

    Image32bits->Bitmap.SetSize(200, 200);
    Image32bits->Bitmap.Clear(0xFFFFFFFFu);
    Image32bits->Bitmap.Changed();

    const QString startupSet = m_programFolder + kStartupSpriteSet;
    shape3d = new TGlobularCluster3D(Image32bits->width(), Image32bits->height(), toStd(startupSet));
    shape3d->PrecalculeSinCos(0.125);
    shape3d->setCanvasColor(0, 0);
    shape3d->setBmpOvixFullPath(toStd(startupSet));

    ComboBoxExempleOvix->setCurrentIndex(ComboBoxExempleOvix->count() > 0 ? 0 : -1);
    ComboBoxPixelColor->setCurrentIndex(0);
    ComboBoxBrightness->setCurrentIndex(12);

    getSubDirectories(m_programFolder);
    ComboBoxTypeEtoilesAvantPlan->insertItem(0, kNoForegroundSet);
    ComboBoxTypeEtoilesAvantPlan->setCurrentIndex(0);
    ComboBoxTypeEtoilesOvix->setCurrentIndex(ComboBoxTypeEtoilesOvix->findText(kStartupSpriteSet, Qt::MatchExactly));

    // A folder that cannot be created is not reported here; saving reports it later.
    QDir().mkpath(m_programFolder + kSaveFolder);

    readExempleOvixInifileGetListe();
    ComboBoxExempleOvixChange();
    ComboBoxNbrEtoiles->setCurrentIndex(5);
    prepareAnimation();
    ButtonGoClick();
}

void TFrmMain::FormResize()
{
    canvasWidth = PanelBackImage->width();
    canvasHeight = PanelBackImage->height();
    Image32bits->Bitmap.SetSize(canvasWidth, canvasHeight);
    centerX = canvasWidth / 2;
    centerY = canvasHeight / 2;
    if (shape3d) {
        shape3d->setCanvasDimension(canvasWidth, canvasHeight);
        currentModeRedraw();
    } else {
        Image32bits->Bitmap.Clear(clBlack32);
        Image32bits->Bitmap.Changed();
    }
    labelImageDimension->setText(QStringLiteral("Dimension : %1x%2 pixels")
                                     .arg(Image32bits->width())
                                     .arg(Image32bits->height()));
}

void TFrmMain::FormKeyPress(QChar key)
{
    if (key == QLatin1Char('p') || key == QLatin1Char('P')) {
        ButtonSaveImageClick();
        return;
    }
    leaveFullScreen();
}

void TFrmMain::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    animate = false;
    // A running animation loop sees the flag and ends before the engine goes.
    processPendingEvents();
    delete ImageHistory;
    ImageHistory = nullptr;
    delete shape3d;
    shape3d = nullptr;
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}

void TFrmMain::Button1Click()
{
    enterFullScreen();
}

void TFrmMain::Button3Click()
{
    close();
}

void TFrmMain::enterFullScreen()
{
    Panel1->hide();
    PanelOptionOvixEtoiles->hide();
    PanelOptionsAvantPlan->hide();
    PanelTypeOvix->hide();
    layOutPictureArea();
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Full screen rather than maximised: a maximised window stops at the desktop's panels.
    showFullScreen();
}

void TFrmMain::leaveFullScreen()
{
    Panel1->show();
    // Changing the flags re-creates the native window, so only when there is something to change.
    if (windowFlags().testFlag(Qt::FramelessWindowHint)) {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
    } else if (isMaximized() || isFullScreen()) {
        showNormal();
    }
}

void TFrmMain::ButtonTypeOvixClick()
{
    PanelOptionOvixEtoiles->hide();
    PanelOptionsAvantPlan->hide();
    PanelTypeOvix->setVisible(PanelTypeOvix->isHidden());
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
    clearHistory();
}

void TFrmMain::ButtonOptionOvixEtoilesClick()
{
    PanelOptionOvixEtoiles->setVisible(PanelOptionOvixEtoiles->isHidden());
    PanelOptionsAvantPlan->hide();
    PanelTypeOvix->hide();
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
    clearHistory();
}

void TFrmMain::ButtonOptionsAvantPlanClick()
{
    PanelOptionOvixEtoiles->hide();
    PanelOptionsAvantPlan->setVisible(PanelOptionsAvantPlan->isHidden());
    PanelTypeOvix->hide();
    layOutPictureArea();
    // The final-image panel and the animation exclude each other.
    ButtonAnimateAndStop->setEnabled(PanelOptionsAvantPlan->isHidden());
    if (animate)
        ButtonAnimateAndStopClick();
}

void TFrmMain::BitBtn1Click()
{
    PanelTypeOvix->hide();
    layOutPictureArea();
}

void TFrmMain::BitBtn3Click()
{
    PanelOptionsAvantPlan->hide();
    layOutPictureArea();
    ButtonAnimateAndStop->setEnabled(true);
}

void TFrmMain::BitBtn4Click()
{
    PanelOptionOvixEtoiles->hide();
    layOutPictureArea();
}

void TFrmMain::PanelOptionsAvantPlanResize()
{
    clearHistory();
}

bool TFrmMain::event(QEvent* event)
{
    // The native window is made at the first showing and made anew when the border changes; the
    // key preview follows it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) && windowHandle() &&
        windowHandle() != m_keyWindow) {
        if (m_keyWindow)
            m_keyWindow->removeEventFilter(this);
        m_keyWindow = windowHandle();
        m_keyWindow->installEventFilter(this);
    }
    return QMainWindow::event(event);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: every key press of this window passes through its native window once, before
    // it is handed to the focused control; character keys run FormKeyPress, then go on.
    if (watched == m_keyWindow && event->type() == QEvent::KeyPress && !m_closed) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Tab, Shift+Tab and Delete carry a text on some platforms but are no character keys.
        if (!text.isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
            key->key() != Qt::Key_Delete)
            guarded([this, c = text.at(0)] { FormKeyPress(c); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------
// Drawing helpers

void TFrmMain::currentModeRedraw()
{
    if (!shape3d)
        return;
    if (RadioButtonPixel->isChecked())
        shape3d->DrawRotatedGlobularClusterWithPixels(Image32bits->Bitmap, centerX, centerY,
                                                      static_cast<float>(ScrollBarZoomPosition));
    else
        shape3d->DrawRotatedGlobularClusterWithStars(Image32bits->Bitmap, centerX, centerY,
                                                     static_cast<float>(ScrollBarZoomPosition));
}

void TFrmMain::drawPixels()
{
    if (!shape3d)
        return;
    shape3d->DrawRotatedGlobularClusterWithPixels(Image32bits->Bitmap, centerX, centerY,
                                                  static_cast<float>(ScrollBarZoomPosition));
}

void TFrmMain::clearHistory()
{
    if (ImageHistory)
        ImageHistory->Clear();
    ComboBoxImageHistory->clear();
}

void TFrmMain::addHistoryVersion()
{
    if (!ImageHistory)
        return;
    ImageHistory->Save(Image32bits->Bitmap);
    // Adding the first item would select it; the selection stays where it was.
    const int selected = ComboBoxImageHistory->currentIndex();
    ComboBoxImageHistory->addItem(QStringLiteral("Image v%1").arg(ImageHistory->GetCount()));
    ComboBoxImageHistory->setCurrentIndex(selected);
}

void TFrmMain::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// ---------------------------------------------------------------------------------------------------
// Cluster parameters

void TFrmMain::DrawNewCluster()
{
    if (!shape3d)
        return;
    const int diametre = ScrollBarDiametre->value();
    const double etalement = ScrollBarEtalement->value() / 100.0;
    const TmodelOvix model = typeModelOvix;
    const int colorMode = ComboBoxPixelColor->currentIndex();
    const int nbrEtoiles = ScrollBarNbrEtoiles->value();

    shape3d->create3DGlobularClusterWithPlummerModel(colorMode, nbrEtoiles, diametre, etalement, model);
    prepareAnimation();
    shape3d->Rotate(static_cast<int>(roundHalfEven(anim.x)), static_cast<int>(roundHalfEven(anim.y)),
                    static_cast<int>(roundHalfEven(anim.z)));
    currentModeRedraw();
    prepareAnimation();

    ScrollBarNbrEtoiles->setToolTip(QString::number(ScrollBarNbrEtoiles->value()));
    ScrollBarEtalement->setToolTip(QString::number(ScrollBarEtalement->value()));
    ScrollBarDiametre->setToolTip(QString::number(ScrollBarDiametre->value()));
    clearHistory();
}

void TFrmMain::ButtonGoClick()
{
    DrawNewCluster();
}

void TFrmMain::ScrollBarZoomChange()
{
    ScrollBarZoomPosition = ScrollBarZoom->value() / 1000.0;
    currentModeRedraw();
    ScrollBarZoom->setToolTip(QLocale().toString(ScrollBarZoomPosition, 'g', 15));
}

void TFrmMain::RadioButtonModelPlummerClick()
{
    typeModelOvix = maPlummer;
    ComboBoxExempleOvixChange();
    DrawNewCluster();
}

void TFrmMain::RadioButtonModelGeneriqueClick()
{
    typeModelOvix = maGenerique;
    ComboBoxExempleOvixChange();
    DrawNewCluster();
}

void TFrmMain::Button2Click()
{
    ScrollBarEtalement->setValue(RadioButtonModelPlummer->isChecked() ? 66 : 40);
}

// ---------------------------------------------------------------------------------------------------
// Presets

QString TFrmMain::presetFilePath() const
{
    return m_programFolder + (RadioButtonModelPlummer->isChecked() ? kPresetPlummer : kPresetGenerique);
}

void TFrmMain::readExempleOvixInifileGetListe()
{
    const QString path = presetFilePath();
    if (!QFileInfo(path).isFile()) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                        QStringLiteral("Le fichier ") + QDir::toNativeSeparators(path) + QStringLiteral(" n'existe pas."),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    const std::vector<std::string> sections = ovixpresets::readSectionNames(toStd(path));
    ComboBoxExempleOvix->clear();
    for (const std::string& name : sections)
        ComboBoxExempleOvix->addItem(ovixpresets::displayName(name), QByteArray::fromStdString(name));
    ComboBoxExempleOvix->setCurrentIndex(ComboBoxExempleOvix->count() > 0 ? 0 : -1);
}

void TFrmMain::ComboBoxExempleOvixChange()
{
    // An empty list has no preset to apply.
    if (ComboBoxExempleOvix->currentIndex() < 0)
        return;
    const QVariant raw = ComboBoxExempleOvix->currentData();
    const std::string section =
        raw.isValid() ? raw.toByteArray().toStdString() : ComboBoxExempleOvix->currentText().toStdString();
    const ovixpresets::PresetFile file(toStd(presetFilePath()));

    // Each bar that moves runs its own handler before the next key is read.
    ScrollBarNbrEtoiles->setValue(strToInt(QString::fromStdString(file.value(section, "NbrEtoiles", "30000"))));
    ScrollBarDiametre->setValue(strToInt(QString::fromStdString(file.value(section, "Diametre", "13"))));
    ScrollBarZoom->setValue(strToInt(QString::fromStdString(file.value(section, "Zoom", "7"))));
    ScrollBarEtalement->setValue(strToInt(QString::fromStdString(file.value(section, "Etalement", "66"))));
}

void TFrmMain::ButtonReloadIniOvixPredefiniClick()
{
    readExempleOvixInifileGetListe();
}

void TFrmMain::ButtonSaveAsOvixPredefiniClick()
{
    const QString name = QInputDialog::getText(this, utf8("Ovix d'étoiles"), utf8("Nom désiré"), QLineEdit::Normal,
                                               QString());
    if (name.trimmed().isEmpty())
        return;
    ovixpresets::writePreset(toStd(presetFilePath()), name.toStdString(),
                             {{"NbrEtoiles", std::to_string(ScrollBarNbrEtoiles->value())},
                              {"Diametre", std::to_string(ScrollBarDiametre->value())},
                              {"Zoom", std::to_string(ScrollBarZoom->value())},
                              {"Etalement", std::to_string(ScrollBarEtalement->value())}});
    ButtonReloadIniOvixPredefiniClick();
}

// ---------------------------------------------------------------------------------------------------
// Star appearance

void TFrmMain::getSubDirectories(const QString& Path)
{
    ComboBoxTypeEtoilesOvix->clear();
    const QDir dir(Path);
    if (dir.exists()) {
        // Sorted by name, so that the lists are the same on every machine.
        const QStringList names =
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& name : names) {
            const QString fullPath = dir.absoluteFilePath(name);
            if (fullPath.contains(QStringLiteral("etoilesOvix"), Qt::CaseSensitive))
                ComboBoxTypeEtoilesOvix->addItem(name);
            if (fullPath.contains(QStringLiteral("etoilesAvantPlan"), Qt::CaseSensitive))
                ComboBoxTypeEtoilesAvantPlan->addItem(name);
        }
    }
    ComboBoxTypeEtoilesOvix->setCurrentIndex(ComboBoxTypeEtoilesOvix->count() > 0 ? 0 : -1);
}

void TFrmMain::RadioButtonPixelClick()
{
    ComboBoxBrightness->setEnabled(false);
    ComboBoxPixelColor->setEnabled(true);
    ComboBoxTypeEtoilesOvix->setEnabled(false);
    drawPixels();
}

void TFrmMain::RadioButtonRealisteClick()
{
    ComboBoxBrightness->setEnabled(true);
    ComboBoxPixelColor->setEnabled(false);
    ComboBoxTypeEtoilesOvix->setEnabled(true);
    if (shape3d)
        shape3d->DrawRotatedGlobularClusterWithStars(Image32bits->Bitmap, centerX, centerY,
                                                     static_cast<float>(ScrollBarZoomPosition));
}

void TFrmMain::ComboBoxPixelColorChange()
{
    if (!shape3d)
        return;
    shape3d->setStarsColorType(ComboBoxPixelColor->currentIndex());
    if (RadioButtonPixel->isChecked())
        drawPixels();
}

void TFrmMain::ComboBoxTypeEtoilesOvixClick()
{
    if (!shape3d || ComboBoxTypeEtoilesOvix->currentIndex() < 0)
        return;
    const std::string path = toStd(m_programFolder + ComboBoxTypeEtoilesOvix->currentText());
    shape3d->setBmpOvixFullPath(path);
    processPendingEvents();
    // The window may have closed while the pending events ran.
    if (!shape3d)
        return;
    shape3d->loadStarsOvix(path);
    ComboBoxBrightnessChange();
    ButtonGoClick();
}

void TFrmMain::ComboBoxBrightnessChange()
{
    if (!shape3d || ComboBoxBrightness->currentIndex() < 0)
        return;
    const int v = strToInt(ComboBoxBrightness->currentText());
    if (v >= 0)
        shape3d->ChangeOvixStarsIncreaseBrightness(v);
    else
        shape3d->ChangeOvixStarsDecreaseBrightness(-v);
    DrawNewCluster();
}

// ---------------------------------------------------------------------------------------------------
// Animation and mouse rotation

double TFrmMain::randomRate()
{
    const int r = 1 + rng::randomInt(11);
    return (r - 6) / 12.0;
}

void TFrmMain::prepareAnimation()
{
    anim.boucleX = 0;
    anim.timecount = 750 + rng::randomInt(999 - 750 + 1);
    anim.stepx = randomRate();
    anim.stepy = randomRate();
    anim.stepz = randomRate();
}

void TFrmMain::goAnimate()
{
    while (animate) {
        if (!shape3d) {
            animate = false;
            break;
        }
        ++anim.boucleX;
        if (anim.boucleX == anim.timecount) {
            anim.stepx = randomRate();
            anim.stepy = randomRate();
            anim.stepz = randomRate();
            anim.boucleX = 0;
            anim.timecount = 750 + rng::randomInt(1499 - 750 + 1);
        }
        anim.x += anim.stepx;
        anim.y += anim.stepy;
        anim.z += anim.stepz;
        // Upwards first, then downwards; the overshoot is dropped.
        for (double* a : {&anim.x, &anim.y, &anim.z})
            if (*a > kFullTurn)
                *a = 0.0;
        for (double* a : {&anim.x, &anim.y, &anim.z})
            if (*a < 0.0)
                *a = kFullTurn;
        shape3d->Rotate(static_cast<int>(roundHalfEven(anim.x)), static_cast<int>(roundHalfEven(anim.y)),
                        static_cast<int>(roundHalfEven(anim.z)));
        currentModeRedraw();
        processPendingEvents();
    }
}

void TFrmMain::ButtonAnimateAndStopClick()
{
    if (!shape3d)
        return;
    const bool wasRunning = animate;
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxTypeEtoilesAvantPlan, ButtonBruitCCD,
                                                      ButtonAddEtoileAvantPlanPixels, ComboBoxNbrEtoiles})
        w->setEnabled(wasRunning);
    if (!wasRunning) {
        ButtonAnimateAndStop->setText(utf8("Arrêter l'animation"));
        animate = true;
        goAnimate();
    } else {
        ButtonAnimateAndStop->setText(utf8("Animation 3D"));
        animate = false;
    }
}

void TFrmMain::Image32bitsMouseDown(int, int)
{
    mouseClicked = true;
}

void TFrmMain::Image32bitsMouseUp(int, int)
{
    mouseClicked = false;
}

void TFrmMain::Image32bitsMouseMove(int X, int Y)
{
    if (!mouseClicked || !shape3d)
        return;
    // Every move turns both angles by 5 steps; an unchanged coordinate counts as a move to smaller values.
    mouseX += X <= mouseClickedPosition.x() ? -5 : 5;
    mouseY += Y <= mouseClickedPosition.y() ? -5 : 5;
    if (mouseX < 0)
        mouseX = kFullTurn;
    else if (mouseX > kFullTurn)
        mouseX = 0;
    if (mouseY < 0)
        mouseY = kFullTurn;
    else if (mouseY > kFullTurn)
        mouseY = 0;
    shape3d->Rotate(mouseX, mouseY, 0);
    currentModeRedraw();
    mouseClickedPosition = QPoint(X, Y);
}

// ---------------------------------------------------------------------------------------------------
// Final image

void TFrmMain::placeDialogAtCursor(QWidget* dialog) const
{
    const QPoint cursor = QCursor::pos();
    const int halfHeight = static_cast<int>(roundHalfEven(dialog->frameGeometry().height() / 2.0));
    dialog->move(cursor.x(), cursor.y() - halfHeight);
}

void TFrmMain::ButtonAddNoiseClick()
{
    TFrmAddNoiseBackGround* dialog = FrmAddNoiseBackGround;
    if (!dialog || !shape3d)
        return;
    placeDialogAtCursor(dialog);
    dialog->exec();
    if (!shape3d)
        return;
    const int mean = strToInt(dialog->ComboBoxBruitMoyenne->currentText());
    const int deviation = strToInt(dialog->ComboBoxBruitDeviation->currentText());
    const bool colorNoise = dialog->CheckBoxColorNoise->isChecked();
    if (!dialog->Cancel)
        shape3d->addGaussianNoise(Image32bits->Bitmap, mean, deviation, colorNoise);
    // A cancelled dialog still adds a version, equal to the one before.
    addHistoryVersion();
}

void TFrmMain::ButtonAppliqueTeinteClick()
{
    TFrmTeinteOvix* dialog = FrmTeinteOvix;
    if (!dialog || !shape3d)
        return;
    placeDialogAtCursor(dialog);
    dialog->exec();
    if (!shape3d)
        return;
    const int inner = strToInt(dialog->ComboBoxTeinteRayonInterne->currentText());
    const int peak = strToInt(dialog->ComboBoxTeinteRayoncentral->currentText());
    const int outer = strToInt(dialog->ComboBoxTeinteRayonExterneMax->currentText());
    // The intensity always uses "." as its decimal separator, whatever the regional settings.
    bool ok = false;
    const QString intensityText = dialog->ComboBoxTeinteColorIntensite->currentText();
    const double intensity = intensityText.toDouble(&ok);
    if (!ok)
        throw std::runtime_error(("'" + intensityText + "' is not a valid floating point value").toStdString());
    const TColor32 color = dialog->ColorPickerHSV1->SelectedColor();
    if (!dialog->Cancel)
        shape3d->tintOvixFast(Image32bits->Bitmap, color, inner, peak, outer, intensity);
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanPixelsClick()
{
    if (!shape3d)
        return;
    const int count = strToInt(ComboBoxNbrEtoiles->currentText());
    shape3d->DrawAvantPlanPixel(Image32bits->Bitmap, count);
    addHistoryVersion();
}

void TFrmMain::ButtonAddEtoileAvantPlanClick()
{
    if (!shape3d)
        return;
    const int count = strToInt(ComboBoxNbrEtoiles->currentText());
    shape3d->DrawAvantPlanStars(Image32bits->Bitmap, count);
    addHistoryVersion();
}

void TFrmMain::ComboBoxTypeEtoilesAvantPlanChange()
{
    if (ComboBoxTypeEtoilesAvantPlan->currentText() == kBigForegroundStars)
        ComboBoxNbrEtoiles->setCurrentIndex(2);
    const int index = ComboBoxTypeEtoilesAvantPlan->currentIndex();
    ButtonAddEtoileAvantPlan->setEnabled(index > 0);
    if (index > 0 && shape3d)
        shape3d->loadStarsAvantPlanType1(toStd(m_programFolder + ComboBoxTypeEtoilesAvantPlan->currentText()));
}

void TFrmMain::ComboBoxImageHistoryClick()
{
    if (ComboBoxImageHistory->count() == 0 || !ImageHistory)
        return;
    const TBitmap32* version = ImageHistory->GetAt(ComboBoxImageHistory->currentIndex());
    if (!version)
        return;
    Image32bits->Bitmap.Assign(*version);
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
    const QString folder = m_programFolder + kSaveFolder + QLatin1Char('/');
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // A save never replaces an earlier picture: a name already taken gets "-2", "-3", ...
    QString path = folder + stamp + QStringLiteral(".bmp");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + stamp + QStringLiteral("-%1.bmp").arg(n);

    Image32bits->Bitmap.SaveToFile(toStd(path));
    m_lastSavedPicture = path;

    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    utf8("Image enregistrée : ") + QDir::toNativeSeparators(path), QMessageBox::Ok);
    box.exec();
}
