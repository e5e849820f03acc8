// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
#include "app/DarkStyle.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

//! Fusion with its lists dropping down below their box. Fusion opens a list over its box, as
//! tall as the screen allows, and then ignores the number of rows a list is given to show.
class TDarkStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Fusion draws no focus on a bar, which takes it and moves with the arrow keys: a frame in the
        // highlight colour round the focused one shows where the keys go.
        if (control == CC_ScrollBar && (option->state & State_HasFocus)) {
            painter->save();
            QPen pen(option->palette.color(QPalette::Highlight));
            pen.setWidth(1);
            pen.setCosmetic(true);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
        }
    }
};

} // namespace

void applyDarkStyle()
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new TDarkStyle(fusion));

    // Charcoal and slate greys with light text.
    const QColor window(0x2F, 0x34, 0x39);
    const QColor base(0x23, 0x27, 0x2B);
    const QColor buttonFace(0x3A, 0x40, 0x47);
    const QColor text(0xE4, 0xE6, 0xE8);
    const QColor disabledText(0x7A, 0x80, 0x86);
    const QColor highlight(0x4C, 0x7D, 0xB8);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x45, 0x4B, 0x52));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, buttonFace);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4A, 0x51, 0x59));
    p.setColor(QPalette::Midlight, QColor(0x42, 0x48, 0x4F));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2E, 0x33));
    p.setColor(QPalette::Dark, QColor(0x1E, 0x21, 0x24));
    p.setColor(QPalette::Shadow, QColor(0x12, 0x14, 0x16));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, highlight.lighter(130));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    QApplication::setPalette(p);

    // Segoe UI where it is installed, otherwise the closest humanist sans-serif at hand.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Open Sans"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}
