// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The small widget factories the main window and the two dialogs are built from, and the message box.
#include "app/FormParts.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace gui {

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = named<QLabel>(parent, name);
    l->setText(text);
    return l;
}

QLabel* placedLabel(QWidget* parent, const char* name, const QRect& place, const QString& text)
{
    auto* l = placed<QLabel>(parent, name, place.x(), place.y(), place.width(), place.height());
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLabel* boldLabel(QWidget* parent, const char* name, const QString& text, int pixelSize)
{
    QLabel* l = label(parent, name, text);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    l->setFont(f);
    return l;
}

void fitLabel(QLabel* label, int width)
{
    QFont f = label->font();
    for (int percent = 100; percent >= 90; --percent) {
        f.setLetterSpacing(QFont::PercentageSpacing, percent);
        label->setFont(f);
        // The label's own measure: the glyphs' outlines can reach a pixel beyond their advance.
        if (label->sizeHint().width() <= width)
            break;
    }
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = named<QPushButton>(parent, name);
    b->setText(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

QRadioButton* radioButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* r = named<QRadioButton>(parent, name);
    r->setText(caption);
    return r;
}

QComboBox* dropDownList(QWidget* parent, const char* name, const QStringList& items, int rowsShown)
{
    auto* c = named<QComboBox>(parent, name);
    c->setEditable(false);
    c->addItems(items);
    c->setMaxVisibleItems(rowsShown);
    c->setCurrentIndex(-1);
    return c;
}

QScrollBar* parameterBar(QWidget* parent, const char* name, int min, int max, int position)
{
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(min, max);
    bar->setValue(position);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    // Qt's scroll bars take keys and the wheel the way a page scrolls: Left and Page Up go toward the
    // end, a wheel turned away toward the start. These bars are sliders: Right, Page Up and the wheel
    // turned away make the value larger.
    bar->setInvertedControls(false);
    return bar;
}

QFrame* separator(QWidget* parent, const char* name, int width)
{
    auto* f = named<QFrame>(parent, name);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedWidth(width);
    f->setFocusPolicy(Qt::NoFocus);
    return f;
}

void showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace gui
