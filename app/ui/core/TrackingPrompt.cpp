#include "app/ui/core/TrackingPrompt.h"

#include "app/ui/kit/AlertPresenter.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

// Carries the question's one answer back to the waiting task.
class TrackingAnswer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void answered(bool allowed);
};

} // namespace

QCoro::Task<bool> askTrackingPermission(QWidget *parent)
{
    Alert question;
    question.title = QObject::tr("Allow Brevano to use its usage data for advertising?");
    // What this program records on this computer, said plainly; asked once, the answer is kept.
    question.message = QObject::tr(
        "Brevano records which screens you open, the buttons you press and the errors you meet, to improve the "
        "app. It never records your projects, listings, screenshots or store keys. Allowing also lets that usage "
        "data be used to measure and personalise advertising. Brevano works fully either way, and it asks only "
        "this once.");
    // Two equal choices; Escape does not allow.
    question.buttons = {{QObject::tr("Don't Allow"), Alert::Button::Role::cancel},
        {QObject::tr("Allow"), Alert::Button::Role::normal}};
    constexpr int allowButton = 1;

    // The sheet answers once, after it has gone; the carrier lives with the window, so an answer
    // that arrives after the window went away reaches nobody.
    auto *carrier = new TrackingAnswer(parent);
    QPointer<TrackingAnswer> guard(carrier);
    AlertPresenter::present(parent, question, [guard](int button) {
        if (guard)
            Q_EMIT guard->answered(button == allowButton);
    });
    const bool allowed = co_await qCoro(carrier, &TrackingAnswer::answered);
    if (guard)
        guard->deleteLater();
    co_return allowed;
}

#include "TrackingPrompt.moc"
