// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// The image view: shows a TBitmap32 unscaled at its top-left corner, one picture pixel on one pixel
// of the screen whatever the desktop's scale, and reports mouse events and the arrow keys.
#pragma once

#include "raster/Bitmap32.h"

#include <QSize>
#include <QWidget>

class TImage32 : public QWidget
{
    Q_OBJECT
public:
    explicit TImage32(QWidget* parent = nullptr);

    //! The picture the view shows. Whoever changes its pixels calls Bitmap.Changed() (DrawTo and
    //! Assign do), and the view repaints.
    TBitmap32 Bitmap;

    //! The view's size in the screen's own pixels: its size times the screen's scale. A picture of
    //! this size fills the view with one of its pixels on each pixel of the screen.
    [[nodiscard]] QSize deviceSize() const;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void mouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    //! An arrow key pressed while the view has the focus: dx is -1 (left), 1 (right) or 0, dy is
    //! -1 (up), 1 (down) or 0.
    void arrowKey(int dx, int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

//! logical pixels at the screen's scale ratio, in the screen's pixels, rounded to the nearest.
[[nodiscard]] int devicePixels(int logical, double ratio);
