#pragma once

#include "app/model/LiveScreenshot.h"

#include <QList>
#include <QString>

// What a store holds for one slot: its live screenshots in store order, or the text to show
// when they could not be read.
struct LiveSet
{
    enum class Kind { shots, failed };

    static LiveSet ofShots(QList<LiveScreenshot> shots) { return LiveSet {Kind::shots, std::move(shots), {}}; }
    static LiveSet ofFailure(QString message) { return LiveSet {Kind::failed, {}, std::move(message)}; }

    bool isFailed() const { return kind == Kind::failed; }

    Kind kind = Kind::shots;
    QList<LiveScreenshot> shots;
    // The user text of a failed read; empty for `shots`.
    QString failure;

    friend bool operator==(const LiveSet &, const LiveSet &) = default;
};
