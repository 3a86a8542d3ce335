#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The shape of a marketing screen (a poster instead of a framed device). Only the four built-ins
// exist; projects store a template's `id`, never the template itself, so the ids are constants.
struct MarketingTemplate
{
    QUuid id;
    QString name;
    QString blurb;
    QString sfSymbol;
    bool showsLogoLockup = false;
    bool showsAward = false;
    bool showsStats = false;
    double headlineScale = 1.0;
    QString copyDirective;

    static const MarketingTemplate &acclaim();
    static const MarketingTemplate &statement();
    static const MarketingTemplate &proof();
    static const MarketingTemplate &launch();

    // Acclaim, Statement, Proof, Launch.
    static const QList<MarketingTemplate> &builtIns();

    // The built-in with this id; nothing for an absent id or one that matches none of the four.
    static std::optional<MarketingTemplate> builtIn(const std::optional<QUuid> &id);

    friend bool operator==(const MarketingTemplate &, const MarketingTemplate &) = default;
};

size_t qHash(const MarketingTemplate &value, size_t seed = 0) noexcept;
