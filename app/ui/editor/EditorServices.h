#pragma once

#include "app/ai/HeadlineGenerator.h"
#include "app/ai/MarketingCopyGenerator.h"
#include "app/ai/MarketingDirector.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Clock;
class EditorImages;
class ScreenRenders;

// What the screen editor asks of the AI services and of chance, as plain functions, and the
// picture caches it draws through. Every member left empty is the real one (the AI services, the
// system random source, the system clock, the process's caches), filled in by ScreenPreview's
// constructor; tests and the gallery set only what they replace.
struct EditorServices
{
    // Headline and subtitle written from a screenshot's bytes.
    std::function<QCoro::Task<HeadlineGenerator::Output>(
        QByteArray image, QString appName, QString description, QString locale, int attempts)>
        generateHeadline;
    // The words of a marketing poster from what the screen should say.
    std::function<QCoro::Task<MarketingCopyGenerator::Output>(QString appName, QString whatItDoes, QString request,
        QList<MarketingCopyGenerator::Stat> stats, QString locale, int attempts)>
        writeMarketingCopy;
    // Poster versions for a screen; the looks table is the marketing design area's.
    std::function<QCoro::Task<QList<MarketingDirector::Version>>(MarketingDirector::Context context,
        QList<MarketingDirector::Choice> palettes, QStringList sources, QSet<QString> shownLooks)>
        designScreen;
    // A uniform choice in 0 … count − 1 (the random effects and frames).
    std::function<int(int count)> random;
    // The clock the work buttons' phases run on.
    std::shared_ptr<Clock> clock;
    // The decoded-file cache the canvas draws from, and the pool that draws the cards and lightbox
    // pages (the process's own caches when empty).
    EditorImages *images = nullptr;
    ScreenRenders *renders = nullptr;
};
