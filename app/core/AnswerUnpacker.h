#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <vector>

// Undoes the codings an HTTP answer names in its Content-Encoding (gzip and deflate, one or
// stacked) as its bytes arrive, and tells whether the packed stream was whole: every gzip member
// unpacked, a stream cut anywhere refused, and no byte after the end that is not another member.
// Every unpacked stage is held to the limit, so a small stream that unpacks without end stops
// there; memory stays at a few small buffers per coding whatever the answer's size.
class AnswerUnpacker
{
public:
    enum class Result {
        going, // whole so far (after `finish`: whole)
        damaged, // bytes that are not the stream they claim to be
        cut, // the stream stopped inside a member
        leftover, // bytes after the end that are not another member
        tooLarge, // unpacked past the limit
        stopped, // the sink refused a part
    };
    // Takes one part of the unpacked body; false stops the unpacking.
    using Sink = std::function<bool(QByteArrayView)>;

    // More codings than this are refused: no server stacks more, and each holds its own window.
    static constexpr int mostCodings = 4;

    AnswerUnpacker(const QByteArray &contentEncoding, qint64 limit);
    ~AnswerUnpacker();
    AnswerUnpacker(const AnswerUnpacker &) = delete;
    AnswerUnpacker &operator=(const AnswerUnpacker &) = delete;

    // False when the header names a coding that is not undone here (or too many of them).
    bool knowsCodings() const { return m_known; }
    // True when there is nothing to undo: no coding, or only identity.
    bool isIdentity() const { return m_known && m_stages.empty(); }

    // Hands the unpacked bytes of this part of the packed body to the sink.
    Result feed(QByteArrayView packed, const Sink &sink);
    // After the last part: `going` when every stream ended where it should, `cut` otherwise.
    Result finish() const;

private:
    struct Stage;
    Result feedStage(size_t index, QByteArrayView in);
    Result inflateSome(size_t index, Stage &stage, QByteArrayView &in);
    Result begin(size_t index, Stage &stage, QByteArrayView &in);

    std::vector<std::unique_ptr<Stage>> m_stages; // in the order they are undone
    qint64 m_limit = 0;
    bool m_known = true;
    const Sink *m_sink = nullptr;
};
