#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

// Whether the user allowed tracking across apps, which decides the usage-analytics consent. The
// answer is asked once and kept in the user defaults ("tracking.authorization"); until then it
// is not determined, which counts as not allowed.
class TrackingAuthorization
{
public:
    enum class Status { notDetermined, restricted, denied, authorized };

    // Asks the user; true allows. Installed by the screens, which own the question's window.
    using Prompter = std::function<QCoro::Task<bool>()>;

    virtual ~TrackingAuthorization() = default;

    virtual Status status() const = 0;
    // Asks once when not determined and returns the new status; with no way to ask, the status
    // stays not determined.
    virtual QCoro::Task<Status> request() = 0;
    virtual void setPrompter(Prompter prompter) = 0;

    static std::shared_ptr<TrackingAuthorization> local();
};
