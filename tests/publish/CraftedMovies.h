#pragma once

#include <QByteArray>

// Movies made box by box, whose tables claim what their few hundred bytes do not hold: the
// reader's costly cases, for the video tests and benchmarks.
namespace crafted {

struct Claim
{
    quint32 samples = 30; // declared by a sample size table of one size for all
    quint32 chunks = 1;
    quint32 samplesAChunk = 30;
    quint32 edits = 0; // edit list entries, each showing the whole track
    bool sound = false; // a PCM sound track (indexed by chunks) instead of a picture
    quint32 fragmentSamples = 0; // a movie fragment declaring this many samples of no size
    bool compressedHeader = false;
};

// One track of 320 × 240 pictures (or 48 kHz sound), whose tables say `claim`.
QByteArray movie(const Claim &claim);

} // namespace crafted
