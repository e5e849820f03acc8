// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The small widget factories the main window and the two dialogs are built from: each control is
// made with its object name, so that it can be found by the name it has in the design. And the
// program's one kind of message to the user.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace gui {

//! A text written in the source as UTF-8.
[[nodiscard]] QString utf8(const char* text);

//! A new child of type W with its object name.
template <class W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

//! A new child of type W with its object name at its designed place.
template <class W>
W* placed(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = named<W>(parent, name);
    w->setGeometry(left, top, width, height);
    return w;
}

//! A label with its object name.
QLabel* label(QWidget* parent, const char* name, const QString& text);

//! A label at its designed place, its text drawn from the top left.
QLabel* placedLabel(QWidget* parent, const char* name, const QRect& place, const QString& text);

//! A label with a bold font of the given pixel size.
QLabel* boldLabel(QWidget* parent, const char* name, const QString& text, int pixelSize);

//! Narrows a label's letter spacing just enough for its text to fit width pixels: the fallback faces
//! run a little wider than the interface font the layout was drawn for.
void fitLabel(QLabel* label, int width);

//! A push button that never becomes the default button; hint, when given, is its tooltip.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = QString());

QRadioButton* radioButton(QWidget* parent, const char* name, const QString& caption);

//! A list the user picks from but cannot type into, showing rowsShown items when open; nothing is
//! selected until the program or the user selects an item.
QComboBox* dropDownList(QWidget* parent, const char* name, const QStringList& items, int rowsShown);

//! A horizontal bar from min to max at position, moving one step per arrow click and per click in
//! the track; Right, Page Up and the wheel turned away move it up, as a slider.
QScrollBar* parameterBar(QWidget* parent, const char* name, int min, int max, int position);

//! A sunken vertical line of the given width between groups of controls.
QFrame* separator(QWidget* parent, const char* name, int width);

//! Tells the user text in a message box with the program's title, no icon and one OK button, and
//! returns when it is closed.
void showMessage(const QString& text);

} // namespace gui
