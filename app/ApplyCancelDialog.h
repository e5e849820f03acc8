// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// What the noise and tint dialogs share: a fixed dialog with "Appliquer" and "Annuler" that
// remembers, in Cancel, whether its last showing was applied.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QRect>

class QEvent;
class QLabel;
class QPushButton;
class QShowEvent;

//! Created once at start-up and only hidden between showings, so every choice stays for the next
//! time. The main window reads Cancel and the controls after exec() returns.
class TApplyCancelDialog : public QDialog
{
    Q_OBJECT

public:
    //! True unless the last showing ended with "Appliquer".
    bool Cancel = true;

    QPushButton* Button1 = nullptr; //!< "Appliquer"
    QPushButton* Button2 = nullptr; //!< "Annuler"

    void FormActivate();
    void Button1Click();
    void Button2Click();

    //! Escape and the close box end the dialog like "Annuler".
    void reject() override;

protected:
    //! A dialog with the close box only, a border that cannot be dragged and a client area of the
    //! given size; the font comes from the application.
    TApplyCancelDialog(QWidget* parent, const QString& name, const QString& title, QSize clientSize);

    //! Makes the two buttons at their places and connects them.
    void makeButtons(const QRect& applyPlace, const QRect& cancelPlace);

    //! Remembers the designed places of the labels, and fits them to the font in use from then on.
    void keepLabelPlaces(std::initializer_list<QLabel*> labels);

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void fitLabels();

    // Each label's designed place; fitLabels widens a label from there when its text needs it.
    QList<QPair<QLabel*, QRect>> m_labelPlaces;
};
