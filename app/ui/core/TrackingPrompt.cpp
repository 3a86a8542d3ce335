#include "app/ui/core/TrackingPrompt.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QCoro::Task<bool> askTrackingPermission(QWidget *parent)
{
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("trackingPrompt"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QObject::tr("Brevano"));
    box->setText(QObject::tr("Allow Brevano to track your activity across other companies\u2019 apps and websites?"));
    box->setInformativeText(QObject::tr("Your answer decides whether usage data may be used for personalised "
                                        "advertising. You can use Brevano fully either way."));
    QPushButton *deny = box->addButton(QObject::tr("Ask App Not to Track"), QMessageBox::RejectRole);
    QPushButton *allow = box->addButton(QObject::tr("Allow"), QMessageBox::AcceptRole);
    box->setDefaultButton(deny);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
    // Closed without an answer (or the window went away): not allowed.
    co_return box && box->clickedButton() == allow;
}
