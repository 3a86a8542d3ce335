#pragma once

#include <QString>
#include <optional>

// Small movies made with FFmpeg for the video tests and benchmarks: a moving pattern, optionally
// turned by a display matrix and with a sine tone of its own length.
namespace videoclips {

struct Clip
{
    int width = 320;
    int height = 240;
    int fps = 30;
    double seconds = 1.0;
    int clockwiseTurn = 0; // degrees shown upright by the display matrix
    std::optional<double> soundSeconds;
    bool withVideo = true; // false: a sound track alone (needs soundSeconds)
    bool h264 = false; // H.264 (libx264) instead of MPEG-4 part 2
    qint64 bitRate = 0; // an average video bit rate to aim at (bits per second); 0 leaves it to the encoder
    const char *container = "mp4"; // the muxer
};

// Writes the clip to `path`; false when FFmpeg refused a step.
[[nodiscard]] bool makeClip(const QString &path, const Clip &clip);

} // namespace videoclips
