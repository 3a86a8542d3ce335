/*
 * Checks that a packed body comes out complete or ends in a named failure. The unpack helper feeds
 * it piece by piece, gathers what the sink is handed and, once the input runs out, asks finish for
 * the verdict, so a cut that feed cannot see still shows. The tests run it over good and broken
 * streams, ask which coding lists are known, and hold the output to the size limit.
 */
#include "app/core/AnswerUnpacker.h"
#include "tests/core/Packing.h"

#include <gtest/gtest.h>

using coretest::pack;
using coretest::Wrapping;
using Result = AnswerUnpacker::Result;

namespace {

// What one run gave. `result` is the last word of feed or finish; `body` may hold output from
// before a failure, so it is compared only when `result` is going.
struct Outcome
{
    Result result = Result::going;
    QByteArray body;
};

// Feeds the packed body in pieces of `step` bytes (all at once for 0), as a connection might
// hand it over, then asks whether it ended whole.
Outcome unpack(const QByteArray &coding, const QByteArray &packed, qsizetype step, qint64 limit = 1 << 20)
{
    AnswerUnpacker unpacker(coding, limit);
    Outcome out;
    const AnswerUnpacker::Sink sink = [&](QByteArrayView part) {
        out.body += part;
        return true;
    };
    for (qsizetype at = 0; at < packed.size();) {
        // The last piece may be shorter than the step, and sliced needs a range inside the data:
        // 10 bytes in steps of 7 go as 7, then 3.
        const qsizetype size = step > 0 ? std::min(step, packed.size() - at) : packed.size();
        out.result = unpacker.feed(QByteArrayView(packed).sliced(at, size), sink);
        if (out.result != Result::going)
            return out;
        at += size;
    }
    // An empty body never enters the loop, so this call alone decides it; after a full feed, going
    // here means that the stream ended whole.
    out.result = unpacker.finish();
    return out;
}

// The numbers make a lost or swapped part visible in the joined body: text(2, "first") gives
// "first0 first1 ".
QByteArray text(int count, const char *word)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += word + QByteArray::number(i) + ' ';
    return out;
}

} // namespace

// Every stream is unpacked whole or refused, however the connection cuts it into pieces: each
// row is fed at once, byte by byte and in pieces of seven bytes.
TEST(AnswerUnpacker, APackedBodyIsWholeOrRefused)
{
    const QByteArray first = text(40, "first");
    const QByteArray second = text(60, "second");
    const QByteArray one = pack(first);
    const QByteArray two = pack(second);
    const QByteArray zlib = pack(first, Wrapping::zlib);
    const QByteArray raw = pack(first, Wrapping::raw);
    QByteArray badCheck = one;
    // A gzip member ends in four bytes of CRC and four of length, so in 100 bytes the CRC lies at
    // 92 to 95 and this changes byte 94.
    badCheck[badCheck.size() - 6] = char(badCheck.at(badCheck.size() - 6) ^ 0x55); // its CRC
    // What follows a whole gzip member decides between cut and leftover: a lone 0x1f may still
    // begin another member, so ending there is a cut, but 0x1f and then x cannot. Under deflate
    // even a second good stream is leftover.
    const struct
    {
        const char *name;
        QByteArray coding;
        QByteArray packed;
        Result result;
        QByteArray body; // when whole
    } rows[] = {
        {"one member", "gzip", one, Result::going, first},
        {"two members", "gzip", one + two, Result::going, first + second},
        {"three members, one of them empty", "gzip", one + pack({}) + two, Result::going, first + second},
        {"named in capitals and as x-gzip", " X-GZIP ", one, Result::going, first},
        {"the first member cut", "gzip", one.left(one.size() / 2), Result::cut, {}},
        {"the second member cut in its stream", "gzip", one + two.left(two.size() / 2), Result::cut, {}},
        {"the second member cut in its check", "gzip", one + two.chopped(3), Result::cut, {}},
        {"the second member cut in its header", "gzip", one + two.left(5), Result::cut, {}},
        {"the second member cut after its first byte", "gzip", one + two.left(1), Result::cut, {}},
        {"junk after the last member", "gzip", one + "<html>", Result::leftover, {}},
        {"zeros after the last member", "gzip", one + QByteArray(8, '\0'), Result::leftover, {}},
        {"a gzip magic byte then junk", "gzip", one + "\x1f" "x", Result::leftover, {}},
        {"a member whose check fails", "gzip", badCheck, Result::damaged, {}},
        {"no gzip at all", "gzip", "plain text", Result::damaged, {}},
        {"an empty body", "gzip", {}, Result::going, {}},
        {"zlib's wrapping", "deflate", zlib, Result::going, first},
        {"zlib's wrapping cut", "deflate", zlib.chopped(2), Result::cut, {}},
        {"zlib's wrapping and junk", "deflate", zlib + "x", Result::leftover, {}},
        {"zlib's wrapping twice", "deflate", zlib + zlib, Result::leftover, {}},
        {"a bare deflate stream", "deflate", raw, Result::going, first},
        {"a bare deflate stream cut", "deflate", raw.chopped(4), Result::cut, {}},
        {"a bare deflate stream and junk", "deflate", raw + "junk", Result::leftover, {}},
        {"gzip on gzip", "gzip, gzip", pack(one + two), Result::going, first + second},
        {"deflate, then gzip", "deflate,gzip", pack(zlib), Result::going, first},
        {"gzip on gzip, the inner one cut", "gzip, gzip", pack(one + two.left(9)), Result::cut, {}},
        {"gzip on gzip, junk inside", "gzip, gzip", pack(one + "junk"), Result::leftover, {}},
        {"identity is nothing to undo", "identity, gzip, identity", one, Result::going, first},
        {"no coding", "", "as it is", Result::going, "as it is"},
        {"identity alone", "identity", "as it is", Result::going, "as it is"},
    };
    for (const auto &row : rows) {
        for (const qsizetype step : {0, 1, 7}) {
            SCOPED_TRACE(std::string(row.name) + ", pieces of " + std::to_string(step));
            const Outcome out = unpack(row.coding, row.packed, step);
            EXPECT_EQ(out.result, row.result);
            if (row.result == Result::going)
                EXPECT_EQ(out.body, row.body);
        }
    }
}

TEST(AnswerUnpacker, CodingsItCannotUndoAreNamed)
{
    // One unknown name spoils the whole list, wherever it stands. Stacking has a bound too: five
    // gzips are refused, while four, below, are accepted.
    for (const char *coding : {"br", "zstd", "compress", "gzip, br", "br, gzip", "gzip;q=1", "gzip, gzip, gzip, gzip, gzip"})
        EXPECT_FALSE(AnswerUnpacker(coding, 1024).knowsCodings()) << coding;
    for (const char *coding : {"", "identity", "gzip", "x-gzip", "deflate", "gzip, deflate", "gzip,,gzip", "gzip, gzip, gzip, gzip"})
        EXPECT_TRUE(AnswerUnpacker(coding, 1024).knowsCodings()) << coding;
    EXPECT_TRUE(AnswerUnpacker("identity", 1024).isIdentity());
    EXPECT_FALSE(AnswerUnpacker("gzip", 1024).isIdentity());
}

// The limit holds for all members together and for every stage of stacked codings, so a small
// body that unpacks without end stops at the limit.
TEST(AnswerUnpacker, TheLimitHoldsForEveryMemberAndStage)
{
    const QByteArray part(600, 'a');
    // Three members of 600 bytes give 1800, which a limit of 1800 still admits and 1799 does not.
    // At 1000 the second member crosses it, at 1200 in total, though each alone would fit.
    const QByteArray members = pack(part) + pack(part) + pack(part);
    EXPECT_EQ(unpack("gzip", members, 0, 1800).result, Result::going);
    EXPECT_EQ(unpack("gzip", members, 0, 1799).result, Result::tooLarge);
    EXPECT_EQ(unpack("gzip", members, 1, 1000).result, Result::tooLarge);

    // 64 MiB of zeros packed twice is a few hundred bytes.
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    const QByteArray bomb = pack(pack(zeros));
    // The input must itself be smaller than the 4 MiB limit, so that only unpacked output can trip
    // it.
    ASSERT_LT(bomb.size(), 1024 * 1024);
    qint64 handed = 0;
    AnswerUnpacker unpacker("gzip, gzip", 4 * 1024 * 1024);
    const Result result = unpacker.feed(bomb, [&](QByteArrayView part) {
        handed += part.size();
        return true;
    });
    EXPECT_EQ(result, Result::tooLarge);
    // Even when the answer is tooLarge, the sink must not have been handed more than the limit.
    EXPECT_LE(handed, 4 * 1024 * 1024);

    // A sink that refuses stops the unpacking.
    AnswerUnpacker refusing("gzip", 1 << 20);
    EXPECT_EQ(refusing.feed(pack(part), [](QByteArrayView) { return false; }), Result::stopped);
}
