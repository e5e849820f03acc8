// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// A compact HSV colour picker: a saturation/value square beside a hue strip.
#pragma once

#include "raster/Color32.h"

#include <QImage>
#include <QRect>
#include <QWidget>

//! Picks a colour in hue, saturation and value. The square runs from grey (left) to the full hue
//! (right) and from bright (top) to black (bottom); the strip beside it runs through the hues from
//! red (top) back to red (bottom). A click or a drag picks; the arrow keys nudge the marker in the
//! square and Page Up / Page Down move along the hues.
//!
//! A colour handed to setSelectedColor is kept exactly as given (alpha included) until the user
//! picks; a picked colour always has alpha 255.
class TColorPickerHSV : public QWidget
{
    Q_OBJECT

public:
    //! The colour the picker starts on: red 250, green 128, blue 114.
    static constexpr TColor32 DefaultColor = 0xFFFA8072u;

    explicit TColorPickerHSV(QWidget* parent = nullptr);

    [[nodiscard]] TColor32 SelectedColor() const noexcept { return m_color; }
    //! Shows the colour and keeps it as it is; emits colorChanged when it differs from the current one.
    void setSelectedColor(TColor32 color);

    //! Where the saturation/value square and the hue strip lie, in widget coordinates.
    [[nodiscard]] QRect squareRect() const noexcept;
    [[nodiscard]] QRect hueRect() const noexcept;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    //! The selected colour changed, by a pick or by setSelectedColor.
    void colorChanged(TColor32 color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag
    {
        None,
        Square,
        Hue
    };

    void pickInSquare(QPoint pos);
    void pickHue(QPoint pos);
    //! Takes the user's new hue, saturation and value and derives the colour from them.
    void pick(float h, float s, float v);
    void updateSquareImage();
    void updateHueImage();

    TColor32 m_color = DefaultColor;
    // The marker's coordinates; they follow m_color when it is set from outside.
    float m_h = 0.0f;
    float m_s = 0.0f;
    float m_v = 0.0f;
    Drag m_drag = Drag::None;

    // The square is drawn once per hue and size, the strip once per size.
    QImage m_squareImage;
    float m_squareImageHue = -1.0f;
    QImage m_hueImage;
};
