#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class CredentialSet;
class ModelContext;
class ReleaseTarget;

// The compact face of one release target: its summary, the last run it knows of, Set up, Run (a
// workflow dispatch) and delete. Run stores the run GitHub starts for this dispatch; it looks for
// it a few times on the clock and stores "queued" without a link when none shows up. Main thread.
class TargetCard : public QObject
{
    Q_OBJECT
public:
    struct Row
    {
        QString label;
        QString value;
        friend bool operator==(const Row &, const Row &) = default;
    };
    struct Services
    {
        std::shared_ptr<Clock> clock; // Clock::system() when null
    };

    // How often, and how far apart, the run of a dispatch is looked for.
    static constexpr int runLookups = 4;
    static constexpr int runLookupSpacingMs = 2000;

    TargetCard(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> onDelete,
        Services services = {}, QObject *parent = nullptr);
    ~TargetCard() override;

    const std::shared_ptr<ReleaseTarget> &target() const { return m_target; }
    bool running() const { return m_running; }
    const std::optional<QString> &runMessage() const { return m_runMessage; }

    std::shared_ptr<CredentialSet> account() const;
    std::shared_ptr<CredentialSet> storeCredential() const;
    QString headerIcon() const;
    // The summary lines in order (Repository, Sub-project, Account, store, Identifier).
    QList<Row> rows() const;
    // The last-run line: shown only with a stored status.
    std::optional<QString> lastRunStatus() const;
    bool lastRunIsCompleted() const;
    // The run's page, when the stored address is a usable web address.
    std::optional<QUrl> lastRunLink() const;
    bool canRun() const;
    QString runHelp() const;
    QString workflowFile() const;

    QCoro::Task<void> triggerRelease();
    void remove();

Q_SIGNALS:
    void changed();

private:
    ModelContext &m_context;
    std::shared_ptr<ReleaseTarget> m_target;
    std::function<void()> m_onDelete;
    Services m_services;
    bool m_running = false;
    std::optional<QString> m_runMessage;
};

// The screen after the add-target form made several targets at once: each platform is set up on
// its own, from its card.
class ReleaseTargetsReviewView : public QObject
{
    Q_OBJECT
public:
    explicit ReleaseTargetsReviewView(QList<std::shared_ptr<ReleaseTarget>> targets, QObject *parent = nullptr);

    const QList<std::shared_ptr<ReleaseTarget>> &targets() const { return m_targets; }
    QString headerSentence() const;

private:
    QList<std::shared_ptr<ReleaseTarget>> m_targets;
};
