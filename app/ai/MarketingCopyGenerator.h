#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Writes the words of one poster-style marketing screen from what the developer wants it to say:
// headline with its accented word, subtitle and, when the intent calls for it, an award line with
// a rating and up to three figures, with the switches saying which the poster shows. The
// on-device model is tried first; only without a usable answer from it does the AI router get
// asked. Stateless; main thread.
namespace MarketingCopyGenerator {

struct Stat
{
    QString value;
    QString label;
    friend bool operator==(const Stat &, const Stat &) = default;
};

struct Output
{
    QString headline;
    QString accentWord;
    QString subtitle;
    QString award;
    double rating = 4.8;
    bool showsLogo = true;
    bool showsAward = false;
    bool showsStats = false;
    QList<Stat> stats;
};

// The model's answer could not be read; the detail says why.
class GenError : public BrevanoError
{
public:
    explicit GenError(const QString &detail);
    const QString &shapeDetail() const noexcept { return m_detail; }

private:
    QString m_detail;
};

QString systemText(const QString &languageName);
QString prompt(const QString &appName, const QString &whatItDoes, const QString &brief, const QList<Stat> &stats,
    const QString &languageName);
// Reads an answer (code fences stripped, else the JSON between the braces). Throws GenError.
Output read(const QString &answer);

// The on-device model's trimmed answer; none when there is no model, it fails or says nothing.
QCoro::Task<std::optional<QString>> onDeviceAnswer(QString prompt, QString instructions);

QCoro::Task<Output> generate(QString appName, QString whatItDoes, QString brief, QList<Stat> stats, QString locale,
    int attempts, std::shared_ptr<CancelToken> cancel = nullptr, std::shared_ptr<Clock> clock = nullptr);

} // namespace MarketingCopyGenerator
