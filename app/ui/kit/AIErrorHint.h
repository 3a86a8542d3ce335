#pragma once

#include "app/ai/ErrorAdvice.h"
#include "app/ai/ErrorContext.h"

#include <QCoroTask>
#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>

class BrandButton;
class QLabel;
class QGridLayout;

// Offers, under an error a screen shows, to explain it with the on-device model: a likely
// cause, numbered steps and, where known, a documentation link. Shown only when the message is
// not blank and the on-device model is available (never on this platform; tests put one in).
// Advice that arrives after the message changed belongs to the old message and is dropped.
class AIErrorHint : public QObject
{
    Q_OBJECT
public:
    enum class Phase { idle, thinking, ready, failed };

    using Generate = std::function<QCoro::Task<std::optional<ErrorAdvice>>(QString message, ErrorContext context, bool fresh)>;
    using Forget = std::function<void(const QString &message, const ErrorContext &context)>;
    using Available = std::function<bool()>;
    using DetailLookup = std::function<std::optional<QString>(const QString &shown)>;

    struct Services
    {
        Generate generate; // ErrorAdvice::generate by default
        Forget forget; // ErrorAdvice::forget by default
        Available modelAvailable; // the shared on-device model's availability by default
        DetailLookup detail; // the diagnostic store's detail by default
    };

    explicit AIErrorHint(Services services = {}, QObject *parent = nullptr);

    QString message() const { return m_message; }
    // A different message returns the hint to idle at once.
    void setMessage(const QString &message);
    void setContext(const ErrorContext &context);

    bool isShown() const;
    Phase phase() const { return m_phase; }
    const std::optional<ErrorAdvice> &advice() const { return m_advice; }

    // Asks for advice on the recorded technical detail of the message (or the message itself).
    // `fresh` first drops the advice remembered for it, for a new answer.
    QCoro::Task<void> explain(bool fresh);

Q_SIGNALS:
    void changed();

private:
    Services m_services;
    QString m_message;
    ErrorContext m_context;
    Phase m_phase = Phase::idle;
    std::optional<ErrorAdvice> m_advice;
    quint64 m_generation = 0;
};

// The hint's view: the "How to fix it?" button, the working row, the failure row with "Try
// again", or the advice card. Takes no space while the hint is not shown.
class AIErrorHintWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AIErrorHintWidget(AIErrorHint *model, QWidget *parent = nullptr);

    AIErrorHint *model() const { return m_model; }
    QWidget *idleRow() const { return m_idle; }
    QWidget *thinkingRow() const { return m_thinking; }
    QWidget *failedRow() const { return m_failed; }
    QWidget *card() const { return m_card; }

private:
    void sync();
    void syncCard();
    void start(bool fresh);

    AIErrorHint *m_model;
    QWidget *m_idle;
    QWidget *m_thinking;
    QWidget *m_failed;
    QWidget *m_card;
    QLabel *m_cause;
    QGridLayout *m_steps;
    QWidget *m_help;
    std::optional<ErrorAdvice> m_shownAdvice;
    AIErrorHint::Phase m_shownPhase = AIErrorHint::Phase::idle;
};
