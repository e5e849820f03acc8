// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Ovix authors
// Drives a modal window that a click is about to open, so that no test can hang on it.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

//! Arm before the action that opens a modal window. Every 20 ms it looks for an active modal
//! widget of type T; when found, runs act on it (which normally accepts or closes it). If none
//! shows up within timeoutMs, it stops; if one is still open at the deadline, it is closed.
//! ran() tells whether act was run.
template <class T>
class ModalCloser
{
public:
    explicit ModalCloser(std::function<void(T*)> act, int timeoutMs = 5000)
        : m_act(std::move(act)), m_timeoutMs(timeoutMs)
    {
        m_timer = new QTimer;
        m_timer->setInterval(20);
        m_clock.start();
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { poll(); });
        m_timer->start();
    }
    ~ModalCloser() { delete m_timer; }
    ModalCloser(const ModalCloser&) = delete;
    ModalCloser& operator=(const ModalCloser&) = delete;

    [[nodiscard]] bool ran() const { return m_ran; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* w = qobject_cast<T*>(modal); w && !m_ran) {
            m_ran = true;
            m_act(w);
            return;
        }
        if (m_clock.elapsed() > m_timeoutMs) {
            if (modal)
                modal->close();
            m_timer->stop();
        }
        if (m_ran && !modal)
            m_timer->stop();
    }

    std::function<void(T*)> m_act;
    int m_timeoutMs;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    bool m_ran = false;
};
