#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>

// One profile switch at a time. A switch asked for while one runs (it waits for the old profile's
// work) changes what that one is for: to the same profile it joins it and hears its outcome; to
// another profile it takes its place (the latest choice wins) and the earlier caller returns
// without a word. What the store does by itself never takes the place of what the user asked for.
// The switch itself is the runner's; it reads `target` and the rest as they stand at each of its
// steps. Main thread.
class ProfileSwitchQueue : public QObject
{
    Q_OBJECT
public:
    // What a switch does with changes of the old profile that cannot be saved.
    enum class UnsavedChanges { keep, discard };
    // Who asked: the user (a menu, a sheet, Open), or the store by itself.
    enum class Origin { user, byItself };

    struct Request
    {
        QUuid target;
        UnsavedChanges unsaved = UnsavedChanges::keep;
        Origin origin = Origin::user;
        // Asked by a switch by itself once the old profile's work is done: false gives it up.
        std::function<bool()> goesOn;
    };

    // `runner` makes the switch under way; what it throws is what its callers hear.
    explicit ProfileSwitchQueue(std::function<QCoro::Task<void>()> runner, QObject *parent = nullptr);
    ~ProfileSwitchQueue() override;

    // Asks for a switch and waits for the end of the one that makes it. The runner begins only
    // once the caller has returned to the event loop, so what asked for it is never torn down
    // under its own call.
    QCoro::Task<void> request(Request request);
    // A switch is under way (from its first request until the runner settles or ends).
    bool isSwitching() const { return m_run != nullptr; }
    // The switch under way as asked for now; only while `isSwitching`.
    const Request &current() const;
    // The runner's switch is settled: requests from here on make a switch of their own.
    void settle();

Q_SIGNALS:
    // `isSwitching` changed.
    void switchingChanged();

private:
    struct Run;
    QCoro::Task<void> start(std::shared_ptr<Run> run);

    std::function<QCoro::Task<void>()> m_runner;
    std::shared_ptr<Run> m_run;
};
