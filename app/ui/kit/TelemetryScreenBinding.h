#pragma once

#include "app/core/TelemetryScreen.h"

#include <QObject>
#include <QUuid>

class QWidget;

// Marks a screen's root widget as a tracked screen: while the widget is shown it is registered
// with the screen tracker, and hidden or destroyed it is not. Changing the screen of a shown
// widget (a tab view switching tabs) re-registers it in its place.
class TelemetryScreenBinding : public QObject
{
    Q_OBJECT
public:
    // Owned by the widget.
    static TelemetryScreenBinding *attach(QWidget *widget, TelemetryScreen screen);

    TelemetryScreen screen() const { return m_screen; }
    void setScreen(TelemetryScreen screen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TelemetryScreenBinding(QWidget *widget, TelemetryScreen screen);
    ~TelemetryScreenBinding() override;

    QWidget *m_widget;
    TelemetryScreen m_screen;
    const QUuid m_token = QUuid::createUuid();
    bool m_registered = false;
};
