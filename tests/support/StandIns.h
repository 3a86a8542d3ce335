#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace testsupport {

// What a user or another program can put where Brevano expects one of its files.
enum class StandIn {
    pipe, // a named pipe nobody writes to
    linkToPipe, // a link to such a pipe
    linkToZero, // a link to /dev/zero, which never ends
    linkOutside, // a link to a regular file elsewhere, holding `outside`
    huge, // a sparse file of 100 MB
};

struct StandInRow
{
    StandIn kind;
    const char *name;
    // The start of the sentence that names it to the user.
    const char *told;
};

// Every stand-in, with the sentence a picked file gets for it.
const std::vector<StandInRow> &standIns();

// Puts the stand-in at `path` (its folder must exist); a linked-to file lies in `elsewhere` (a
// folder that must exist too) and holds `outside`. Fails the running test where it cannot.
void putStandIn(StandIn kind, const QString &path, const QString &elsewhere, const QByteArray &outside = {});

// This process's peak of resident memory so far, in bytes.
qint64 peakResidentBytes();

} // namespace testsupport
