#include "app/ui/core/SoftwareUpdateAlerts.h"

#include "app/core/AppUpdate.h"
#include "app/ui/kit/UrlOpener.h"

#include <QMessageBox>
#include <QPushButton>

SoftwareUpdateAlerts::SoftwareUpdateAlerts(SoftwareUpdater &updater, QWidget *parent)
    : QObject(parent)
    , m_parent(parent)
{
    connect(&updater, &SoftwareUpdater::checkFinished, this, &SoftwareUpdateAlerts::show);
}

void SoftwareUpdateAlerts::show(SoftwareUpdater::Outcome outcome, const QString &version, const QUrl &downloadPage)
{
    if (m_alert)
        m_alert->close();
    auto *box = new QMessageBox(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("softwareUpdateAlert"));
    box->setWindowTitle(tr("Software Update"));
    switch (outcome) {
    case SoftwareUpdater::Outcome::upToDate:
        box->setIcon(QMessageBox::Information);
        box->setText(tr("You\u2019re up to date!"));
        box->setInformativeText(tr("Brevano %1 is the newest version available.").arg(appVersionString()));
        box->addButton(QMessageBox::Ok);
        break;
    case SoftwareUpdater::Outcome::available: {
        box->setIcon(QMessageBox::Information);
        box->setText(tr("A new version of Brevano is available!"));
        box->setInformativeText(tr("Brevano %1 is now available \u2014 you have %2.").arg(version, appVersionString()));
        QPushButton *open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        connect(open, &QPushButton::clicked, box, [downloadPage] { UrlOpener::open(downloadPage); });
        break;
    }
    case SoftwareUpdater::Outcome::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(tr("Update check failed"));
        box->setInformativeText(tr("Brevano couldn\u2019t reach the update information. Please try again later."));
        box->addButton(QMessageBox::Ok);
        break;
    }
    m_alert = box;
    box->open();
}
