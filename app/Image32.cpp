// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "Image32.h"

#include <QMouseEvent>
#include <QPainter>

TImage32::TImage32(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    Bitmap.OnChange = [this] { update(); };
}

void TImage32::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect pictureRect(0, 0, Bitmap.Width(), Bitmap.Height());
    if (!Bitmap.Empty()) {
        // RGB32 wraps the pixel memory without a copy and ignores the alpha byte, so star pixels,
        // which carry alpha 0, show in their colour.
        const QImage image(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                           static_cast<qsizetype>(Bitmap.Width()) * 4, QImage::Format_RGB32);
        const QRect exposed = event->rect() & pictureRect;
        painter.drawImage(exposed.topLeft(), image, exposed);
    }
    // The plain background around a picture smaller than the view.
    const QRegion outside = QRegion(event->rect()) - QRegion(pictureRect);
    for (const QRect& r : outside)
        painter.fillRect(r, palette().color(QPalette::Window));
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
