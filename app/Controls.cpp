// Small controls the windows need beyond Qt's own: the anchoring panel, the button that reports
// mouse releases, and the key preview.
#include "Controls.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TPanel::TPanel(QWidget* parent, int designWidth) : QFrame(parent), m_designWidth(designWidth)
{
}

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
