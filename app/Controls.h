// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Small controls the windows need beyond Qt's own.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <vector>

// A plain panel whose children keep their distance to the right edge when asked to, the way a
// form designer anchors controls: left-anchored children stay put, right-anchored ones move with
// the right edge, and children anchored on both sides stretch.
class TPanel : public QFrame
{
    Q_OBJECT
public:
    enum Anchor
    {
        AnchorLeft = 1,
        AnchorRight = 2,
        AnchorLeftRight = AnchorLeft | AnchorRight
    };

    //! designWidth is the panel's width for which the children's geometries are given.
    explicit TPanel(QWidget* parent = nullptr, int designWidth = 924);

    //! Places child at its design geometry and keeps it anchored as the panel's width changes.
    void place(QWidget* child, int left, int top, int width, int height, Anchor anchor = AnchorLeft);

    //! Calls handler after every change of the panel's size (measured from now), once its
    //! children are placed. A first showing at an unchanged size is not a change.
    void setOnResize(std::function<void()> handler);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed
    {
        QWidget* child;
        QRect design;
        Anchor anchor;
    };
    void layOut(const Placed& p) const;

    int m_designWidth;
    std::vector<Placed> m_children;
    std::function<void()> m_onResize;
    QSize m_notifiedSize;
};

//! A push button that reports every mouse release it receives, right after its own click handling,
//! so that a left click runs the click handler first and the mouse-up handler second.
class TMouseUpButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

signals:
    void mouseUp(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

//! A window's key preview: every key press the window receives passes through its native window
//! once, before it is handed to the focused control; a character key is reported by keyPressed and
//! then goes on to the control. The native window is made at the first showing and made anew when
//! the border changes; the preview follows it.
class TKeyPreview : public QObject
{
    Q_OBJECT
public:
    explicit TKeyPreview(QWidget* window);

signals:
    void keyPressed(QChar key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPointer<QWindow> m_nativeWindow;
};

class QAbstractSlider;

//! Makes a bar step by a ratio of its position (ratiosteps::step) instead of by a fixed amount: its
//! arrows and arrow keys by a small step, clicks in its track and the Page keys by a page step, and
//! each notch of the mouse wheel by a small step, in the direction the bar's keys take. Dragging the
//! thumb, Home and End, and positions set by the program are left as they are. The bar's page step
//! stays as it was, so the thumb keeps its size. Owned by the bar.
class TRatioSteps : public QObject
{
    Q_OBJECT
public:
    explicit TRatioSteps(QAbstractSlider* bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void actionTriggered(int action);

    QAbstractSlider* m_bar;
    int m_wheelAngle = 0; //!< the wheel's turn not yet taken as a notch, in eighths of a degree
};

class QAbstractButton;

//! Arrow keys on a group of radio buttons: Up and Left check the one before, Down and Right the one
//! after, in the order given, coming round at the ends and passing over the disabled ones, as the
//! keys do in a column of radio buttons. Owned by parent.
class TRadioKeys : public QObject
{
    Q_OBJECT
public:
    TRadioKeys(std::vector<QAbstractButton*> buttons, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QAbstractButton*> m_buttons;
};
