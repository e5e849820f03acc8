// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/Image32.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

int devicePixels(int logical, double ratio)
{
    const double pixels = std::round(static_cast<double>(logical) * ratio);
    // Range-checked before the conversion: a view is never near these bounds.
    if (!(pixels >= 0.0))
        return 0;
    return pixels >= 1e9 ? 1'000'000'000 : static_cast<int>(pixels);
}

TImage32::TImage32(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Tab and a click give the view the focus, where the arrow keys turn the cluster.
    setFocusPolicy(Qt::StrongFocus);
    Bitmap.OnChange = [this] { update(); };
}

QSize TImage32::deviceSize() const
{
    const double ratio = devicePixelRatioF();
    return {devicePixels(width(), ratio), devicePixels(height(), ratio)};
}

void TImage32::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The painter works in the screen's own pixels, so that each pixel of the picture lands on one
    // pixel of the screen: on a scaled screen the scale undone leaves a plain copy, never a
    // stretched one (at scale 1 the transform changes nothing).
    const double ratio = devicePixelRatioF();
    if (ratio != 1.0)
        painter.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    const QRect exposed =
        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio).toAlignedRect();
    const QRect pictureRect(0, 0, Bitmap.Width(), Bitmap.Height());
    if (!Bitmap.Empty()) {
        // RGB32 wraps the pixel memory without a copy and ignores the alpha byte, so star pixels,
        // which carry alpha 0, show in their colour.
        const QImage image(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                           static_cast<qsizetype>(Bitmap.Width()) * 4, QImage::Format_RGB32);
        const QRect shown = exposed & pictureRect;
        painter.drawImage(shown.topLeft(), image, shown);
    }
    // The plain background around a picture smaller than the view.
    const QRegion outside = QRegion(exposed) - QRegion(pictureRect);
    for (const QRect& r : outside)
        painter.fillRect(r, palette().color(QPalette::Window));
    painter.resetTransform();
    // The focus, where the arrow keys turn the cluster: a dotted frame on the screen only, never in
    // the picture.
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight));
        pen.setStyle(Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TImage32::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage32::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseMove(event->modifiers(), p.x(), p.y());
}

void TImage32::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit mouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void TImage32::keyPressEvent(QKeyEvent* event)
{
    // The arrows alone; with a modifier, and every other key, they go on as before.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: emit arrowKey(-1, 0); break;
    case Qt::Key_Right: emit arrowKey(1, 0); break;
    case Qt::Key_Up: emit arrowKey(0, -1); break;
    case Qt::Key_Down: emit arrowKey(0, 1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TImage32::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TImage32::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
