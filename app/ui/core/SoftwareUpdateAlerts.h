#pragma once

#include "app/core/AppUpdate.h"
#include "app/core/SoftwareUpdater.h"

#include <QObject>
#include <QPointer>
class QWidget;

// Shows the outcome of a "Check for Updates…" command as an alert over the window: up to date, a
// newer version with a way to its download page, or a check that could not run.
class SoftwareUpdateAlerts : public QObject
{
    Q_OBJECT
public:
    SoftwareUpdateAlerts(SoftwareUpdater &updater, QWidget *parent);

    // The newer-version alert's message; away from the App Store it names the package's own way.
    static QString availableMessage(const QString &version, UpdateRoad road = updateRoad());

private:
    void show(SoftwareUpdater::Outcome outcome, const QString &version, const QUrl &downloadPage);

    QWidget *m_parent;
    // The alert sheet now shown: a newer outcome takes its place.
    QPointer<QWidget> m_alert;
};
