/*
 * Keeps the tracking answer as text in the user defaults, so status reads it afresh on each call
 * and request prompts only while no answer is stored.
 */
#include "app/core/TrackingAuthorization.h"

#include "app/core/UserDefaults.h"

namespace {

const QString statusKey = QStringLiteral("tracking.authorization");

class LocalTrackingAuthorization final : public TrackingAuthorization
{
public:
    Status status() const override
    {
        const auto raw = UserDefaults::standard().stringValue(statusKey);
        if (raw == QLatin1String("authorized"))
            return Status::authorized;
        if (raw == QLatin1String("denied"))
            return Status::denied;
        // A missing or unrecognised value lands here, so request may ask again.
        return Status::notDetermined;
    }

    QCoro::Task<Status> request() override
    {
        const Status current = status();
        // While a question is open, a second request returns notDetermined at once instead of
        // waiting for the answer.
        if (current != Status::notDetermined || !m_prompter || m_asking)
            co_return current;
        m_asking = true;
        bool allowed = false;
        try {
            allowed = co_await m_prompter();
        } catch (...) {
            // Without this reset, a failed prompt would block later ones; nothing is stored, so
            // the status stays undetermined.
            m_asking = false;
            throw;
        }
        m_asking = false;
        UserDefaults::standard().setValue(statusKey, allowed ? QStringLiteral("authorized") : QStringLiteral("denied"));
        co_return allowed ? Status::authorized : Status::denied;
    }

    void setPrompter(Prompter prompter) override { m_prompter = std::move(prompter); }

private:
    Prompter m_prompter;
    bool m_asking = false;
};

} // namespace

std::shared_ptr<TrackingAuthorization> TrackingAuthorization::local()
{
    return std::make_shared<LocalTrackingAuthorization>();
}
