/*
 * Ties a widget's visibility to the shared screen tracker through an event filter. m_registered
 * mirrors what the tracker has been told, so registering on show and unregistering on hide or
 * destruction stay paired. The constant token identifies this binding in every call.
 */
#include "app/ui/kit/TelemetryScreenBinding.h"

#include "app/core/TelemetryScreenTracker.h"

#include <QEvent>
#include <QWidget>

TelemetryScreenBinding *TelemetryScreenBinding::attach(QWidget *widget, TelemetryScreen screen)
{
    return new TelemetryScreenBinding(widget, screen);
}

// The widget becomes the QObject parent, so it deletes the binding and m_widget needs no check of
// its own.
TelemetryScreenBinding::TelemetryScreenBinding(QWidget *widget, TelemetryScreen screen)
    : QObject(widget)
    , m_widget(widget)
    , m_screen(screen)
{
    widget->installEventFilter(this);
    // A widget that is already visible sends no new show event for being bound, so it is
    // registered here.
    if (widget->isVisible()) {
        m_registered = true;
        TelemetryScreenTracker::shared().registerScreen(m_screen, m_token);
    }
}

TelemetryScreenBinding::~TelemetryScreenBinding()
{
    if (m_registered)
        TelemetryScreenTracker::shared().unregisterScreen(m_token);
}

void TelemetryScreenBinding::setScreen(TelemetryScreen screen)
{
    if (screen == m_screen)
        return;
    m_screen = screen;
    // A hidden widget only stores the new screen; the next show event registers it.
    if (m_registered)
        TelemetryScreenTracker::shared().registerScreen(m_screen, m_token);
}

bool TelemetryScreenBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget) {
        if (event->type() == QEvent::Show && !m_registered) {
            m_registered = true;
            TelemetryScreenTracker::shared().registerScreen(m_screen, m_token);
        } else if (event->type() == QEvent::Hide && m_registered) {
            m_registered = false;
            TelemetryScreenTracker::shared().unregisterScreen(m_token);
        }
    }
    // The filter only observes. The base class returns false, so the widget still receives the
    // event.
    return QObject::eventFilter(watched, event);
}
