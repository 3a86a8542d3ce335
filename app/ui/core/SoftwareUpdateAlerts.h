#pragma once

#include "app/core/SoftwareUpdater.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
class QWidget;

// Shows the outcome of a "Check for Updates…" command: up to date, a newer version with a way to
// its download page, or a check that could not run.
class SoftwareUpdateAlerts : public QObject
{
    Q_OBJECT
public:
    SoftwareUpdateAlerts(SoftwareUpdater &updater, QWidget *parent);
    QMessageBox *currentAlert() const { return m_alert; }

private:
    void show(SoftwareUpdater::Outcome outcome, const QString &version, const QUrl &downloadPage);

    QWidget *m_parent;
    QPointer<QMessageBox> m_alert;
};
