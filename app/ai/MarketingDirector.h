#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/model/MarketingTemplate.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

// Asks AI to design marketing screens: ten differently styled and worded versions of one poster
// screen (each with its shape and colour source fixed here, the look, palette and words chosen by
// the AI and then checked and repaired), the one style of a whole screenshot set, and changes to
// that style in the user's own words. Looks and palettes come from the marketing design area as
// plain identifiers with their moods. Stateless; main thread.
namespace MarketingDirector {

// A look or a palette as the AI is told about it.
struct Choice
{
    QString id;
    QString mood;
};

struct Stat
{
    QString value;
    QString label;
    friend bool operator==(const Stat &, const Stat &) = default;
};

struct Context
{
    QString appName;
    QString languageName;
    QString subtitle;
    QString description;
    QString keywords;
    QString promoText;
    QString brief;
    QString request;
    QString position;
    QString award;
    QList<Stat> stats;
};

struct Slot
{
    MarketingTemplate shape;
    QString source;
    friend bool operator==(const Slot &, const Slot &) = default;
};

struct Version
{
    QString shapeID;
    QString lookID;
    QString paletteID;
    QString headline;
    QString accentWord;
    QString subtitle;
    QString award;
    std::optional<double> rating;
    QList<Stat> stats;
    bool figuresSuggested = false;
    friend bool operator==(const Version &, const Version &) = default;
};

class DesignError : public BrevanoError
{
public:
    DesignError();
};

// The ten slots: a fixed cycle of shapes, the colour sources in turn ("logo" when none).
QList<Slot> slotPlan(const QStringList &sources);
// The looks not shown yet first, then those already shown, each part in table order.
QList<Choice> lookOrder(const QList<Choice> &looks, const QSet<QString> &shown);
QString designSystemPrompt(const Context &context, int slots);
QString designUserPrompt(const Context &context, const QList<Slot> &slots, const QList<Choice> &looks,
    const QList<Choice> &palettes);
// Reads the versions of an answer; none usable gives an empty list.
QList<Version> readVersions(const QString &answer, const Context &context, const QList<Slot> &slots,
    const QList<Choice> &looks, const QList<Choice> &palettes);

// `looks` is the marketing look table in its order. Throws DesignError or the router's errors.
QCoro::Task<QList<Version>> design(Context context, QList<Choice> palettes, QStringList sources,
    QSet<QString> shownLooks, QList<Choice> looks, std::shared_ptr<CancelToken> cancel = nullptr);

QString pickInstructions();
QString pickPrompt(const QString &appName, const QString &description, const QList<Choice> &offered,
    const QList<Choice> &palettes);
// A look among the offered (not avoided, unless all are) and a palette, both from the lists.
QCoro::Task<std::pair<QString, QString>> pickStyle(std::optional<QByteArray> image, QString appName,
    QString description, QList<Choice> looks, QList<Choice> palettes, QSet<QString> avoid,
    std::shared_ptr<CancelToken> cancel = nullptr);

QString adjustInstructions(const QList<Choice> &looks, const QList<Choice> &palettes);
// The keys to change (without "note") and the note; an unreadable answer changes nothing.
QCoro::Task<std::pair<QJsonObject, QString>> adjustStyle(QString request, QString currentStyle,
    std::optional<QByteArray> image, QList<Choice> looks, QList<Choice> palettes,
    std::shared_ptr<CancelToken> cancel = nullptr);

} // namespace MarketingDirector
