// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The frame the noise and tint dialogs share: fixed size, "Appliquer" and "Annuler", labels fitted to the font.
#include "app/ApplyCancelDialog.h"

#include "app/FormParts.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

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

TApplyCancelDialog::TApplyCancelDialog(QWidget* parent, const QString& name, const QString& title, QSize clientSize)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(clientSize);
}

void TApplyCancelDialog::makeButtons(const QRect& applyPlace, const QRect& cancelPlace)
{
    Button1 = gui::placed<QPushButton>(this, "Button1", applyPlace.x(), applyPlace.y(), applyPlace.width(),
                                       applyPlace.height());
    Button1->setText(tr("Appliquer"));
    Button2 = gui::placed<QPushButton>(this, "Button2", cancelPlace.x(), cancelPlace.y(), cancelPlace.width(),
                                       cancelPlace.height());
    Button2->setText(tr("Annuler"));
    connect(Button1, &QPushButton::clicked, this, &TApplyCancelDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TApplyCancelDialog::Button2Click);
}

void TApplyCancelDialog::keepLabelPlaces(std::initializer_list<QLabel*> labels)
{
    for (QLabel* l : labels)
        m_labelPlaces.append({l, l->geometry()});
    fitLabels();
}

void TApplyCancelDialog::FormActivate()
{
    Cancel = true;
}

void TApplyCancelDialog::Button1Click()
{
    Cancel = false;
    QDialog::accept();
}

void TApplyCancelDialog::Button2Click()
{
    Cancel = true;
    QDialog::reject();
}

void TApplyCancelDialog::reject()
{
    Button2Click();
}

bool TApplyCancelDialog::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

void TApplyCancelDialog::showEvent(QShowEvent* e)
{
    // Activation alone would leave "Appliquer" of the previous showing standing where the window
    // system does not activate the dialog; every showing starts cancelled.
    Cancel = true;
    QDialog::showEvent(e);
}

void TApplyCancelDialog::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        fitLabels();
    QDialog::changeEvent(e);
}

void TApplyCancelDialog::fitLabels()
{
    for (const auto& [l, place] : m_labelPlaces)
        l->setGeometry(fittedLabelPlace(l, place, width()));
}
