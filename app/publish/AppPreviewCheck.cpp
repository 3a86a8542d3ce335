/*
 * Opens a video file, measures the figures the App Store's preview rules depend on, and turns them
 * into a list of problems worded for the user. readFacts moves readFactsBlocking off the calling
 * thread; the latter throws ReadError when the file has no picture or a figure can't be used.
 * problems works on the resulting VideoFacts alone and never touches the file, so facts read once
 * can be checked against several device specs. Nothing here keeps state that changes between
 * calls.
 */
#include "app/publish/AppPreviewCheck.h"

#include "app/core/Background.h"
#include "app/core/ByteCount.h"
#include "app/publish/VideoInput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace AppPreviewCheck {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AppPreviewCheck", text);
}

[[noreturn]] void unreadable(const QString &detail)
{
    throw ReadError(ReadError::Kind::unreadable, detail);
}

// Rounds a displayed side to a whole pixel (halves up); a side that is not finite or does not fit
// an int makes the file unreadable.
int side(double value)
{
    // A turned picture gives negative products, so the sign is dropped first: -1080 becomes 1080.
    // The range test has to come before the cast, because converting a double that doesn't fit an
    // int is undefined.
    const double rounded = std::floor(std::abs(value) + 0.5);
    if (!std::isfinite(rounded) || rounded > double(std::numeric_limits<int>::max()))
        unreadable(QStringLiteral("picture size out of range"));
    return int(rounded);
}

// FFmpeg gives an unknown rate as 0/1 or 0/0; both come out as 0, so the caller can try another
// field. A nonzero numerator over zero divides to infinity, which readFactsBlocking rejects.
double rate(AVRational r)
{
    return r.den == 0 && r.num == 0 ? 0.0 : double(r.num) / double(r.den);
}

long long roundedAway(double value)
{
    // Halves away from zero; a value beyond any real video's figures is held at a large bound.
    constexpr double bound = 1e15;
    // Written as a negated less-than so that a NaN takes this branch too and comes out as 0
    // instead of reaching llround.
    if (!(std::abs(value) < bound))
        return std::isnan(value) ? 0 : (value < 0 ? -1'000'000'000'000'000LL : 1'000'000'000'000'000LL);
    return std::llround(value);
}

} // namespace

ReadError::ReadError(Kind kind, QString detail)
    : BrevanoError(kind == Kind::noVideoTrack ? tr("This file has no video in it.")
                                              : tr("This file couldn't be read as a video."),
        std::move(detail))
    , m_kind(kind)
{ }

VideoFacts readFactsBlocking(const QString &path)
{
    VideoInput::Input input;
    if (const int rc = VideoInput::open(path, input); rc < 0)
        unreadable(VideoInput::errorText(rc));

    // The header carries what is measured; only a stream whose picture size the header leaves
    // open (MPEG-4 part 2 keeps it in its own configuration) is probed further.
    if (const AVStream *first = VideoInput::firstVideo(input.get());
        first && (first->codecpar->width <= 0 || first->codecpar->height <= 0)) {
        if (const int rc = VideoInput::findStreamInfo(input.get()); rc < 0)
            unreadable(VideoInput::errorText(rc));
    }
    VideoFacts facts;
    // The container's duration counts in AV_TIME_BASE units, so 12500000 is 12.5 seconds. The
    // picture stream's own duration is the fallback below, tried after the check for a picture, so
    // a file without either is reported as having no video.
    if (input->duration != AV_NOPTS_VALUE)
        facts.seconds = double(input->duration) / AV_TIME_BASE;
    const AVStream *video = VideoInput::firstVideo(input.get());
    if (!video)
        throw ReadError(ReadError::Kind::noVideoTrack);
    if (input->duration == AV_NOPTS_VALUE) {
        if (video->duration == AV_NOPTS_VALUE)
            unreadable(QStringLiteral("no duration"));
        facts.seconds = double(video->duration) * av_q2d(video->time_base);
    }
    if (!std::isfinite(facts.seconds))
        unreadable(QStringLiteral("duration not finite"));

    const VideoInput::Turn turn = VideoInput::displayTurn(video);
    const double w = video->codecpar->width, h = video->codecpar->height;
    // The display matrix is applied to the stored size. For 1920x1080 with a=0, b=1, c=-1, d=0 the
    // sums are -1080 and 1920, so the size is 1080x1920.
    facts.size = {side(turn.a * w + turn.c * h), side(turn.b * w + turn.d * h)};

    facts.fps = rate(video->avg_frame_rate);
    if (facts.fps == 0)
        facts.fps = rate(video->r_frame_rate);
    if (!std::isfinite(facts.fps))
        unreadable(QStringLiteral("frame rate not finite"));
    // FFmpeg keeps the stored tag with its first character in the lowest byte.
    const quint32 tag = video->codecpar->codec_tag;
    // fourCharCode wants the first character in the highest byte, hence the swap: 0x31637661
    // becomes 0x61766331, which reads "avc1".
    facts.codec = tag == 0 ? QStringLiteral("?") : fourCharCode(qbswap(tag));

    if (const AVStream *audio = VideoInput::firstAudio(input.get())) {
        facts.hasAudio = true;
        // A sound track of unknown length leaves audioSeconds empty while hasAudio is true, and
        // problems then skips the gap test.
        if (audio->duration != AV_NOPTS_VALUE) {
            const double seconds = double(audio->duration) * av_q2d(audio->time_base);
            if (!std::isfinite(seconds))
                unreadable(QStringLiteral("sound duration not finite"));
            facts.audioSeconds = seconds;
        }
    }

    const QFileInfo info(path);
    facts.bytes = info.exists() ? info.size() : 0;
    // suffix() takes what follows the last dot, so "clip.final.MOV" gives "mov".
    facts.fileExtension = info.suffix().toLower();
    return facts;
}

QCoro::Task<VideoFacts> readFacts(QString path)
{
    // The lambda holds its own copy of the path, so the worker doesn't depend on the caller's
    // string.
    co_return co_await runInBackground([path] { return readFactsBlocking(path); });
}

bool acceptedExtension(const QString &fileExtension)
{
    static const QStringList accepted {QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("mp4")};
    return accepted.contains(fileExtension.toLower());
}

QString secondsText(double seconds)
{
    return tr("%1 seconds").arg(roundedAway(seconds));
}

QList<Problem> problems(const VideoFacts &facts, const AppPreviewSpec &spec)
{
    QList<Problem> found;
    if (!acceptedExtension(facts.fileExtension))
        found.append({tr("Apple takes .mov, .m4v or .mp4 files."), true});

    // A duration that is not a number fails neither comparison.
    if (facts.seconds < shortestSeconds) {
        found.append({tr("It's %1 long. Apple needs at least 15 seconds.").arg(secondsText(facts.seconds)), false});
    } else if (facts.seconds > longestSeconds) {
        found.append(
            {tr("It's %1 long. Apple allows up to 30 seconds, so trim it first.").arg(secondsText(facts.seconds)),
                false});
    }

    // A spec without sizes accepts any picture size. Otherwise the size must match one of them
    // exactly, and the message names the one for the same orientation.
    if (!spec.sizes.contains(facts.size) && !spec.sizes.isEmpty()) {
        const auto expected = spec.expectedSize(facts.size.isLandscape());
        found.append({tr("It's %1. Apple needs %2 for this device.")
                          .arg(AppPreviewSpec::sizeText(facts.size), AppPreviewSpec::sizeText(expected)),
            true});
    }

    if (facts.fps > fastestFps)
        found.append({tr("It runs at %1 fps. Apple allows up to 30.").arg(roundedAway(facts.fps)), true});

    // The "?" of an unknown tag matches neither code, so such a file is reported here as well.
    if (facts.codec != QLatin1String("avc1") && facts.codec != QLatin1String("apch"))
        found.append({tr("Apple takes H.264 or ProRes 422 HQ video. This one isn't."), true});

    if (facts.bytes > largestBytes) {
        found.append(
            {tr("It's %1. Apple allows up to 500 MB.").arg(ByteCount::fileText(facts.bytes)), true});
    }

    if (!facts.hasAudio) {
        found.append({tr("It has no sound track. Apple expects one, even a silent one."), true});
    } else if (facts.audioSeconds && facts.seconds - *facts.audioSeconds > soundGapSeconds) {
        // The gap is above half a second here, so it rounds to at least 1: a gap of 0.6 reads as
        // "1 seconds", never as "0 seconds".
        found.append({tr("Its sound stops %1 before the video ends. Apple can fail a video like this after upload.")
                          .arg(secondsText(facts.seconds - *facts.audioSeconds)),
            true});
    }
    return found;
}

QString fourCharCode(quint32 code)
{
    QString text;
    // Goes from the highest byte down to the lowest, so the characters come out in reading order.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const quint32 byte = (code >> shift) & 0xFF;
        if (byte >= 128)
            return QStringLiteral("?");
        text.append(QChar(char16_t(byte)));
    }
    return text;
}

} // namespace AppPreviewCheck
