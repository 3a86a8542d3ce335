#pragma once

#include "app/core/BrevanoError.h"
#include "app/model/AppPreviewSpec.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// What is measured from a video file for the App Store's preview rules.
struct VideoFacts
{
    QString fileExtension; // lower-case, without the dot; empty when the name has none
    qint64 bytes = 0; // from the file system; 0 when unknown
    double seconds = 0; // the movie's duration
    AppPreviewSpec::PixelSize size; // the first video stream's size as displayed (turned by its display matrix)
    double fps = 0; // the first video stream's nominal frame rate
    QString codec; // four-character code of the first video stream ("avc1"), "?" without one
    bool hasAudio = false;
    std::optional<double> audioSeconds; // the first audio stream's length; absent without one

    friend bool operator==(const VideoFacts &, const VideoFacts &) = default;
};

// The App Store's app preview rules in one place: reading a video's facts and checking them
// against a device's AppPreviewSpec. The publish run and the previews section both use it.
namespace AppPreviewCheck {

struct Problem
{
    QString message; // shown to the user as it stands
    bool fixable = true; // converting the video cures it (everything but the length)

    friend bool operator==(const Problem &, const Problem &) = default;
};

class ReadError : public BrevanoError
{
public:
    enum class Kind {
        noVideoTrack, // "This file has no video in it."
        unreadable, // not a QuickTime / MP4 movie, damaged, or without a usable duration or frame rate
    };
    explicit ReadError(Kind kind, QString detail = {});
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The limits the check applies.
inline constexpr double shortestSeconds = 14.95;
inline constexpr double longestSeconds = 30.05;
inline constexpr double fastestFps = 30.5;
inline constexpr qint64 largestBytes = 500'000'000;
inline constexpr double soundGapSeconds = 0.5;

// Reads the facts of a video file, blocking: for a worker thread. Throws ReadError.
VideoFacts readFactsBlocking(const QString &path);

// The same on the thread pool.
QCoro::Task<VideoFacts> readFacts(QString path);

// The problems of a video for a device, in a fixed order (container, length, size, frame rate,
// codec, file size, sound); empty when the App Store takes the video as it is.
QList<Problem> problems(const VideoFacts &facts, const AppPreviewSpec &spec);

// The four characters of a code stored most significant byte first ("avc1"), or "?" when a byte
// is not plain ASCII.
QString fourCharCode(quint32 code);

// "12 seconds": the value rounded to whole seconds.
QString secondsText(double seconds);

// Whether the file name's extension is one the App Store takes (mov, m4v, mp4; any case).
bool acceptedExtension(const QString &fileExtension);

} // namespace AppPreviewCheck
