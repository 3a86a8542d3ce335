#include "app/core/AnswerUnpacker.h"

#include <QList>

#include <algorithm>
#include <utility>
#include <zlib.h>

namespace {

constexpr qsizetype outBytes = 64 * 1024;
// zlib counts in unsigned int; larger parts are offered in slices.
constexpr qsizetype mostInBytes = qsizetype(1) << 30;

} // namespace

struct AnswerUnpacker::Stage
{
    enum class State {
        fresh, // no byte of a stream yet
        inStream,
        between, // gzip: a member ended; another may follow
        ended, // deflate: the stream ended; nothing may follow
    };

    bool gzip = true;
    State state = State::fresh;
    // The first bytes of a stream or member, held until they tell what follows.
    QByteArray start;
    bool initialised = false;
    z_stream z {};
    QByteArray out;
    qint64 produced = 0;

    ~Stage()
    {
        if (initialised)
            inflateEnd(&z);
    }
};

AnswerUnpacker::AnswerUnpacker(const QByteArray &contentEncoding, qint64 limit)
    : m_limit(limit)
{
    QList<bool> applied; // gzip or deflate, in the order they were applied
    for (const QByteArray &part : contentEncoding.split(',')) {
        const QByteArray name = part.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            continue;
        if (name == "gzip" || name == "x-gzip") {
            applied.append(true);
        } else if (name == "deflate") {
            applied.append(false);
        } else {
            m_known = false;
            return;
        }
    }
    if (applied.size() > mostCodings) {
        m_known = false;
        return;
    }
    // The coding applied last is undone first.
    for (auto it = applied.crbegin(); it != applied.crend(); ++it) {
        auto stage = std::make_unique<Stage>();
        stage->gzip = *it;
        m_stages.push_back(std::move(stage));
    }
}

AnswerUnpacker::~AnswerUnpacker() = default;

AnswerUnpacker::Result AnswerUnpacker::feed(QByteArrayView packed, const Sink &sink)
{
    if (!m_known)
        return Result::damaged;
    m_sink = &sink;
    const Result result = feedStage(0, packed);
    m_sink = nullptr;
    return result;
}

AnswerUnpacker::Result AnswerUnpacker::finish() const
{
    for (const auto &stage : m_stages) {
        if (!stage->start.isEmpty() || stage->state == Stage::State::inStream)
            return Result::cut;
    }
    return Result::going;
}

AnswerUnpacker::Result AnswerUnpacker::feedStage(size_t index, QByteArrayView in)
{
    if (index == m_stages.size())
        return in.isEmpty() || (*m_sink)(in) ? Result::going : Result::stopped;
    Stage &stage = *m_stages[index];
    while (!in.isEmpty()) {
        Result result = Result::going;
        switch (stage.state) {
        case Stage::State::fresh:
        case Stage::State::between:
            result = begin(index, stage, in);
            break;
        case Stage::State::inStream:
            result = inflateSome(index, stage, in);
            break;
        case Stage::State::ended:
            return Result::leftover;
        }
        if (result != Result::going)
            return result;
    }
    return Result::going;
}

// A stream's first two bytes tell a gzip member from anything else, and zlib's wrapping from a
// bare deflate stream (which some servers send as "deflate").
AnswerUnpacker::Result AnswerUnpacker::begin(size_t index, Stage &stage, QByteArrayView &in)
{
    while (stage.start.size() < 2 && !in.isEmpty()) {
        stage.start += in.front();
        in = in.sliced(1);
    }
    const auto first = uchar(stage.start.at(0));
    if (stage.gzip && (first != 0x1f || (stage.start.size() == 2 && uchar(stage.start.at(1)) != 0x8b)))
        return stage.state == Stage::State::fresh ? Result::damaged : Result::leftover;
    if (stage.start.size() < 2)
        return Result::going;

    int windowBits = 15 + 16;
    if (!stage.gzip) {
        const auto second = uchar(stage.start.at(1));
        const bool zlibWrapped = (first & 0x0f) == 8 && (first >> 4) <= 7 && ((first << 8) | second) % 31 == 0;
        windowBits = zlibWrapped ? 15 : -15;
    }
    if (!stage.initialised) {
        if (inflateInit2(&stage.z, windowBits) != Z_OK)
            return Result::damaged;
        stage.initialised = true;
        stage.out.resize(outBytes);
    } else if (inflateReset(&stage.z) != Z_OK) {
        return Result::damaged;
    }
    stage.state = Stage::State::inStream;
    const QByteArray start = std::exchange(stage.start, QByteArray());
    QByteArrayView head(start);
    const Result result = inflateSome(index, stage, head);
    // No stream ends within its first two bytes but the smallest bare one, which takes both.
    if (result == Result::going && !head.isEmpty())
        return Result::leftover;
    return result;
}

AnswerUnpacker::Result AnswerUnpacker::inflateSome(size_t index, Stage &stage, QByteArrayView &in)
{
    for (;;) {
        const qsizetype offered = std::min(in.size(), mostInBytes);
        stage.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        stage.z.avail_in = uInt(offered);
        stage.z.next_out = reinterpret_cast<Bytef *>(stage.out.data());
        stage.z.avail_out = uInt(stage.out.size());
        const int status = inflate(&stage.z, Z_NO_FLUSH);
        in = in.sliced(offered - qsizetype(stage.z.avail_in));
        const qsizetype produced = stage.out.size() - qsizetype(stage.z.avail_out);
        if (produced > 0) {
            stage.produced += produced;
            if (stage.produced > m_limit)
                return Result::tooLarge;
            const Result next = feedStage(index + 1, QByteArrayView(stage.out.constData(), produced));
            if (next != Result::going)
                return next;
        }
        if (status == Z_STREAM_END) {
            stage.state = stage.gzip ? Stage::State::between : Stage::State::ended;
            return Result::going;
        }
        if (status == Z_BUF_ERROR) // all taken in, all handed on
            return Result::going;
        if (status != Z_OK)
            return Result::damaged;
        if (in.isEmpty() && stage.z.avail_out != 0)
            return Result::going;
    }
}
