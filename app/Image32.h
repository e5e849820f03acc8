// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The image view: shows a TBitmap32 unscaled at its top-left corner and reports mouse events.
#pragma once

#include "Bitmap32.h"

#include <QWidget>

class TImage32 : public QWidget
{
    Q_OBJECT
public:
    explicit TImage32(QWidget* parent = nullptr);

    //! The picture the view shows. Whoever changes its pixels calls Bitmap.Changed() (DrawTo and
    //! Assign do), and the view repaints.
    TBitmap32 Bitmap;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
