#include "app/ui/core/TrackingPrompt.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

QCoro::Task<bool> askTrackingPermission(QWidget *parent)
{
    // Not deleted on close: the answer arrives through a queued call to the box, which a
    // deferred delete posted at the close would drop, leaving the question unanswered.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("trackingPrompt"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QObject::tr("Brevano"));
    // What this program records on this computer, said plainly; asked once, the answer is kept.
    box->setText(QObject::tr("Allow Brevano to use its usage data for advertising?"));
    box->setInformativeText(QObject::tr(
        "Brevano records which screens you open, the buttons you press and the errors you meet, to improve the "
        "app. It never records your projects, listings, screenshots or store keys. Allowing also lets that usage "
        "data be used to measure and personalise advertising. Brevano works fully either way, and you can change "
        "your mind in the settings file (\"tracking.authorization\")."));
    QPushButton *deny = box->addButton(QObject::tr("Don\u2019t Allow"), QMessageBox::RejectRole);
    QPushButton *allow = box->addButton(QObject::tr("Allow"), QMessageBox::AcceptRole);
    box->setDefaultButton(deny);
    box->open();
    // Centred on the window once its final size is known (the wrapped text makes it grow after
    // the first placement), so no part of it hangs outside the window.
    if (parent) {
        box->adjustSize();
        const QRect frame = parent->window()->frameGeometry();
        QRect placed = box->frameGeometry();
        placed.moveCenter(frame.center());
        placed.moveTop(std::max(placed.top(), frame.top()));
        box->move(placed.topLeft());
    }
    co_await qCoro(box.data(), &QMessageBox::finished);
    // Closed without an answer (or the window went away): not allowed.
    const bool allowed = box && box->clickedButton() == allow;
    if (box)
        box->deleteLater();
    co_return allowed;
}
