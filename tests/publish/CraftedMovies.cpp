/*
 * Assembles a movie from the inside out: each payload is built as bytes and then wrapped in a box
 * that records its length, up to the finished file. The sample tables repeat the numbers of the
 * claim unchecked, while the media box at the end stays at 16 bytes. That lets a tiny file declare
 * a huge number of samples.
 */
#include "tests/publish/CraftedMovies.h"

#include <QtEndian>

namespace crafted {

namespace {

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the 8 bytes of its own header, so a payload of 4 gives 12. `type` must hold at
// least four characters, as exactly four are read.
QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A box with a version and flags word (zero unless given).
QByteArray fullBox(const char *type, const QByteArray &payload, quint32 flags = 0)
{
    // The top byte of this word is the version and the rest are flags: 0x1000000 means version 1
    // with no flags.
    return box(type, be32(flags) + payload);
}

QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (const quint32 v : values)
        bytes += be32(v);
    return bytes;
}

// The unit matrix. Its last column has 30 fraction bits and the others 16, so 0x40000000 and
// 0x10000 both stand for 1.
const QByteArray identity = words({0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000});

} // namespace

QByteArray movie(const Claim &claim)
{
    const QByteArray mvhd = fullBox("mvhd", words({0, 0, 1000, 1000, 0x10000}) + be16(0x100) + QByteArray(10, 0)
            + identity + QByteArray(24, 0) + be32(2));
    const QByteArray tkhd = fullBox("tkhd", words({0, 0, 1, 0, 1000, 0, 0, 0, claim.sound ? 0x1000000u : 0u}) + identity
            + words({claim.sound ? 0 : 320u << 16, claim.sound ? 0 : 240u << 16}), 3);
    // Also the media time scale. Each sample lasts one tick, so 30 pictures or 48000 sound samples
    // make one second.
    const quint32 rate = claim.sound ? 48000 : 30;
    const QByteArray mdhd = fullBox("mdhd", words({0, 0, rate, rate, 0x55c40000}));
    const QByteArray hdlr = fullBox("hdlr", be32(0) + (claim.sound ? "soun" : "vide") + QByteArray(12, 0) + "x" + QByteArray(1, 0));
    QByteArray entry;
    if (claim.sound) {
        // The rate is 16.16 fixed point; 48000 stays below 65536, so the shift fits in 32 bits.
        entry = box("sowt", QByteArray(6, 0) + be16(1) + QByteArray(8, 0) + be16(2) + be16(16) + be32(0) + be32(48000u << 16));
    } else {
        entry = box("avc1", QByteArray(6, 0) + be16(1) + QByteArray(16, 0) + be16(320) + be16(240)
                + words({0x480000, 0x480000, 0}) + be16(1) + QByteArray(32, 0) + be16(0x18) + be16(0xFFFF));
    }
    // Every chunk points at the same offset, just past the header of the first box. Unlike the
    // sample count, the chunk count does make the file grow, by 4 bytes each.
    QByteArray offsets;
    for (quint32 i = 0; i < claim.chunks; ++i)
        offsets += be32(8);
    // One run of durations and one common size cover all samples, so 30 or many millions take the
    // same space.
    const QByteArray stbl = box("stbl", fullBox("stsd", be32(1) + entry)
            + fullBox("stts", words({1, claim.samples, 1}))
            + fullBox("stsc", words({1, 1, claim.samplesAChunk, 1})) + fullBox("stsz", words({claim.sound ? 4u : 1u, claim.samples}))
            + fullBox("stco", be32(claim.chunks) + offsets));
    const QByteArray media = claim.sound ? fullBox("smhd", be32(0)) : fullBox("vmhd", QByteArray(8, 0));
    const QByteArray dinf = box("dinf", fullBox("dref", be32(1) + fullBox("url ", {}, 1)));
    QByteArray edits;
    if (claim.edits > 0) {
        QByteArray list = be32(claim.edits);
        // Multiplied in 64 bits, because 32 would overflow from about 4.3 million samples. 30
        // pictures give 30 * 1000 / 30 = 1000.
        const quint32 wholeTrack = quint32(quint64(claim.samples) * 1000 / rate); // in the movie's milliseconds
        for (quint32 i = 0; i < claim.edits; ++i)
            list += words({wholeTrack, 0, 0x10000});
        edits = box("edts", fullBox("elst", list));
    }
    const QByteArray trak = box("trak", tkhd + edits + box("mdia", mdhd + hdlr + box("minf", media + dinf + stbl)));
    QByteArray moov = mvhd + trak;
    if (claim.fragmentSamples > 0)
        moov += box("mvex", fullBox("trex", words({1, 1, 1, 1, 0})));
    moov = box("moov", moov);
    // The complete header box is compressed, its own length and type included. qCompress puts a
    // 4-byte length before the zlib stream; it is cut off because the uncompressed size is already
    // written in front.
    if (claim.compressedHeader)
        moov = box("moov", box("cmov", box("dcom", "zlib") + box("cmvd", be32(quint32(moov.size())) + qCompress(moov).mid(4))));
    QByteArray file = box("ftyp", QByteArray("isom") + be32(0x200) + "isomiso2mp41") + moov;
    if (claim.fragmentSamples > 0) {
        // With no flags set, the run holds nothing but its sample count, and the reader takes the
        // rest from defaults.
        const QByteArray traf = box("traf", fullBox("tfhd", words({1, 1}), 0x20008)
                + fullBox("tfdt", QByteArray(8, 0), 0x1000000) + fullBox("trun", be32(claim.fragmentSamples)));
        file += box("moof", fullBox("mfhd", be32(1)) + traf);
    }
    return file + box("mdat", QByteArray(16, 0));
}

} // namespace crafted
