// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Small controls the windows need beyond Qt's own: the anchoring panel, the button that reports
// mouse releases, the key preview, and the bar that steps by a ratio.
#include "app/Controls.h"

#include "app/RatioSteps.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

TPanel::TPanel(QWidget* parent, int designWidth) : QFrame(parent), m_designWidth(designWidth)
{ }

void TPanel::place(QWidget* child, int left, int top, int width, int height, Anchor anchor)
{
    m_children.push_back({child, QRect(left, top, width, height), anchor});
    layOut(m_children.back());
}

void TPanel::layOut(const Placed& p) const
{
    const int dx = width() - m_designWidth;
    QRect r = p.design;
    if (p.anchor == AnchorRight)
        r.translate(dx, 0);
    else if (p.anchor == AnchorLeftRight)
        r.setWidth(std::max(0, r.width() + dx));
    p.child->setGeometry(r);
}

void TPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    for (const Placed& p : m_children)
        layOut(p);
    if (m_onResize && size() != m_notifiedSize) {
        m_notifiedSize = size();
        m_onResize();
    }
}

void TPanel::setOnResize(std::function<void()> handler)
{
    m_onResize = std::move(handler);
    m_notifiedSize = size();
}

void TMouseUpButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    // Keep presses of the other buttons too, so that their release comes back here.
    event->accept();
}

void TMouseUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    QPushButton::mouseReleaseEvent(event);
    emit mouseUp(button);
}

TKeyPreview::TKeyPreview(QWidget* window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
}

bool TKeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) &&
        m_window->windowHandle() && m_window->windowHandle() != m_nativeWindow) {
        if (m_nativeWindow)
            m_nativeWindow->removeEventFilter(this);
        m_nativeWindow = m_window->windowHandle();
        m_nativeWindow->installEventFilter(this);
    }
    if (watched == m_nativeWindow && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Tab, Shift+Tab and Delete carry a text on some platforms but are no character keys.
        if (!text.isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
            key->key() != Qt::Key_Delete)
            emit keyPressed(text.at(0));
    }
    return QObject::eventFilter(watched, event);
}

TRatioSteps::TRatioSteps(QAbstractSlider* bar) : QObject(bar), m_bar(bar)
{
    connect(bar, &QAbstractSlider::actionTriggered, this, &TRatioSteps::actionTriggered);
    bar->installEventFilter(this);
}

void TRatioSteps::actionTriggered(int action)
{
    using ratiosteps::Size;
    Size size = Size::Small;
    bool up = true;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: break;
    case QAbstractSlider::SliderSingleStepSub: up = false; break;
    case QAbstractSlider::SliderPageStepAdd: size = Size::Page; break;
    case QAbstractSlider::SliderPageStepSub:
        size = Size::Page;
        up = false;
        break;
    default: return;
    }
    // The bar has moved its slider position by its own step and takes it as its value once this
    // returns; the step is replaced here.
    m_bar->setSliderPosition(ratiosteps::step(m_bar->value(), size, up, m_bar->minimum(), m_bar->maximum()));
}

bool TRatioSteps::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_bar || event->type() != QEvent::Wheel || !m_bar->isEnabled())
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    int delta = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    if (wheel->inverted())
        delta = -delta;
    // A notch is 120 eighths of a degree; fine-grained wheels and touchpads send parts of one.
    constexpr int kNotch = 120;
    m_wheelAngle += std::clamp(delta, -20 * kNotch, 20 * kNotch);
    // Turned away, the wheel moves the bar up, unless its controls are inverted (as Qt's own do).
    const bool inverted = m_bar->invertedControls();
    const auto away = inverted ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
    const auto back = inverted ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    for (; m_wheelAngle >= kNotch; m_wheelAngle -= kNotch)
        m_bar->triggerAction(away);
    for (; m_wheelAngle <= -kNotch; m_wheelAngle += kNotch)
        m_bar->triggerAction(back);
    wheel->accept();
    return true;
}

TRadioKeys::TRadioKeys(std::vector<QAbstractButton*> buttons, QObject* parent)
    : QObject(parent), m_buttons(std::move(buttons))
{
    for (QAbstractButton* b : m_buttons)
        b->installEventFilter(this);
}

bool TRadioKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int direction = 0;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: direction = -1; break;
    case Qt::Key_Down:
    case Qt::Key_Right: direction = 1; break;
    default: return false;
    }
    const auto at = std::find(m_buttons.begin(), m_buttons.end(), watched);
    if (at == m_buttons.end())
        return false;
    const auto n = static_cast<std::ptrdiff_t>(m_buttons.size());
    std::ptrdiff_t i = at - m_buttons.begin();
    for (std::ptrdiff_t tries = 1; tries < n; ++tries) {
        i = (i + direction + n) % n;
        QAbstractButton* next = m_buttons[static_cast<std::size_t>(i)];
        if (next->isEnabled() && next->isVisibleTo(next->parentWidget())) {
            next->setFocus(Qt::TabFocusReason);
            next->click();
            break;
        }
    }
    return true;
}
