// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/ColorPickerHSV.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Hand-drawn: Qt's own colour chooser is a whole dialog, far too large for the small area the tint
// dialog has, and no packaged widget library offers a compact square-and-strip picker.

namespace {

constexpr int kInset = 3; // frame (1) and padding (2) around the two fields
constexpr int kStripWidth = 14;
constexpr int kGap = 4; // between the square and the strip
constexpr int kMarkerRadius = 4;

//! Position along a field of n pixels as a fraction 0..1, clamped: a drag may leave the field.
[[nodiscard]] float fraction(int offset, int n) noexcept
{
    if (n <= 1)
        return 0.0f;
    return static_cast<float>(std::clamp(static_cast<double>(offset) / (n - 1), 0.0, 1.0));
}

//! The pixel offset of a fraction 0..1 along a field of n pixels; f is always clamped first.
[[nodiscard]] int offsetOf(float f, int n) noexcept
{
    if (n <= 1)
        return 0;
    const double clamped = std::clamp(static_cast<double>(f), 0.0, 1.0);
    return static_cast<int>(std::lround(clamped * (n - 1)));
}

} // namespace

TColorPickerHSV::TColorPickerHSV(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    RGBToHSV(m_color, m_h, m_s, m_v);
}

void TColorPickerHSV::setSelectedColor(TColor32 color)
{
    const bool changed = color != m_color;
    m_color = color;
    RGBToHSV(color, m_h, m_s, m_v);
    update();
    if (changed)
        emit colorChanged(m_color);
}

QRect TColorPickerHSV::squareRect() const noexcept
{
    const int w = std::max(1, width() - 2 * kInset - kStripWidth - kGap);
    const int h = std::max(1, height() - 2 * kInset);
    return {kInset, kInset, w, h};
}

QRect TColorPickerHSV::hueRect() const noexcept
{
    const QRect sq = squareRect();
    return {sq.right() + 1 + kGap, sq.top(), kStripWidth, sq.height()};
}

QSize TColorPickerHSV::sizeHint() const
{
    return {145, 142};
}

QSize TColorPickerHSV::minimumSizeHint() const
{
    return {2 * kInset + kStripWidth + kGap + 16, 2 * kInset + 16};
}

// ---------------------------------------------------------------------------------------------
// Picking

void TColorPickerHSV::pick(float h, float s, float v)
{
    m_h = h;
    m_s = s;
    m_v = v;
    update();
    const TColor32 picked = HSVtoRGB(h, s, v, 255);
    if (picked != m_color) {
        m_color = picked;
        emit colorChanged(m_color);
    }
}

void TColorPickerHSV::pickInSquare(QPoint pos)
{
    // Saturation grows to the right and value upward, the same mapping the square is drawn with,
    // so the picked colour is the one under the pointer.
    const QRect sq = squareRect();
    pick(m_h, fraction(pos.x() - sq.left(), sq.width()), 1.0f - fraction(pos.y() - sq.top(), sq.height()));
}

void TColorPickerHSV::pickHue(QPoint pos)
{
    const QRect strip = hueRect();
    pick(fraction(pos.y() - strip.top(), strip.height()), m_s, m_v);
}

void TColorPickerHSV::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Everything left of the middle of the gap belongs to the square, so the frame picks too.
    const QPoint pos = event->position().toPoint();
    if (pos.x() < hueRect().left() - kGap / 2) {
        m_drag = Drag::Square;
        pickInSquare(pos);
    } else {
        m_drag = Drag::Hue;
        pickHue(pos);
    }
    event->accept();
}

void TColorPickerHSV::mouseMoveEvent(QMouseEvent* event)
{
    // A drag stays with the field it started in, wherever the pointer goes.
    const QPoint pos = event->position().toPoint();
    switch (m_drag) {
    case Drag::Square: pickInSquare(pos); break;
    case Drag::Hue: pickHue(pos); break;
    case Drag::None: QWidget::mouseMoveEvent(event); return;
    }
    event->accept();
}

void TColorPickerHSV::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_drag != Drag::None) {
        m_drag = Drag::None;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TColorPickerHSV::keyPressEvent(QKeyEvent* event)
{
    // One key press moves the marker by one pixel of its field.
    const QRect sq = squareRect();
    const float ds = sq.width() > 1 ? 1.0f / static_cast<float>(sq.width() - 1) : 0.0f;
    const float dv = sq.height() > 1 ? 1.0f / static_cast<float>(sq.height() - 1) : 0.0f;
    const QRect strip = hueRect();
    const float dh = strip.height() > 1 ? 1.0f / static_cast<float>(strip.height() - 1) : 0.0f;
    const auto clamp01 = [](float f) { return std::clamp(f, 0.0f, 1.0f); };

    switch (event->key()) {
    case Qt::Key_Left: pick(m_h, clamp01(m_s - ds), m_v); break;
    case Qt::Key_Right: pick(m_h, clamp01(m_s + ds), m_v); break;
    case Qt::Key_Up: pick(m_h, m_s, clamp01(m_v + dv)); break;
    case Qt::Key_Down: pick(m_h, m_s, clamp01(m_v - dv)); break;
    case Qt::Key_PageUp: pick(clamp01(m_h - dh), m_s, m_v); break;
    case Qt::Key_PageDown: pick(clamp01(m_h + dh), m_s, m_v); break;
    default: QWidget::keyPressEvent(event); return; // Escape and Return belong to the dialog
    }
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TColorPickerHSV::updateSquareImage()
{
    const QRect sq = squareRect();
    if (m_squareImage.size() == sq.size() && m_squareImageHue == m_h)
        return;
    QImage image(sq.size(), QImage::Format_RGB32);
    if (image.isNull())
        return; // out of memory: the square is left undrawn rather than failing the paint
    // Drawn with the very conversion a pick uses, so the colour under the pointer is the one picked.
    const int w = sq.width();
    const int h = sq.height();
    for (int y = 0; y < h; ++y) {
        const float v = 1.0f - fraction(y, h);
        // TColor32 and QRgb share the layout [AAAAAAAA][RRRRRRRR][GGGGGGGG][BBBBBBBB].
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = HSVtoRGB(m_h, fraction(x, w), v, 255);
    }
    m_squareImage = std::move(image);
    m_squareImageHue = m_h;
}

void TColorPickerHSV::updateHueImage()
{
    const QRect strip = hueRect();
    if (m_hueImage.size() == strip.size())
        return;
    QImage image(strip.size(), QImage::Format_RGB32);
    if (image.isNull())
        return;
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb c = HSVtoRGB(fraction(y, strip.height()), 1.0f, 1.0f, 255);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row, row + strip.width(), c);
    }
    m_hueImage = std::move(image);
}

void TColorPickerHSV::paintEvent(QPaintEvent* /*event*/)
{
    updateSquareImage();
    updateHueImage();

    QPainter p(this);
    p.fillRect(rect(), palette().window());

    // The frame shows the focus, so the keyboard user sees where the arrow keys go. Unfocused it is
    // the text colour toned down, which stands out on light and dark themes alike.
    QColor frame = palette().color(QPalette::WindowText);
    frame.setAlpha(110);
    p.setPen(hasFocus() ? palette().color(QPalette::Highlight) : frame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const QRect sq = squareRect();
    const QRect strip = hueRect();
    p.drawImage(sq.topLeft(), m_squareImage);
    p.drawImage(strip.topLeft(), m_hueImage);

    // The hue line: black with white edges, readable on every hue.
    const int hueY = strip.top() + offsetOf(m_h, strip.height());
    p.setPen(Qt::white);
    p.drawLine(strip.left() - 2, hueY - 1, strip.right() + 2, hueY - 1);
    p.drawLine(strip.left() - 2, hueY + 1, strip.right() + 2, hueY + 1);
    p.setPen(Qt::black);
    p.drawLine(strip.left() - 2, hueY, strip.right() + 2, hueY);

    // The selection marker: two rings leave the chosen pixel itself visible.
    const QPoint marker(sq.left() + offsetOf(m_s, sq.width()), sq.top() + offsetOf(1.0f - m_v, sq.height()));
    p.setClipRect(sq);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1.0));
    p.drawEllipse(QPointF(marker), kMarkerRadius + 1, kMarkerRadius + 1);
    p.setPen(QPen(Qt::white, 1.0));
    p.drawEllipse(QPointF(marker), kMarkerRadius, kMarkerRadius);
}
