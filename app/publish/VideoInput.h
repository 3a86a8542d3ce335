#pragma once

// FFmpeg input helpers shared by the preview reader, the thumbnailer and the converter. Only for
// code under app/publish/ that already includes the FFmpeg headers.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QString>
#include <memory>

namespace VideoInput {

// Closes the input and the checked file it reads through.
struct InputDeleter
{
    void operator()(AVFormatContext *c) const;
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;

struct CodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct SwsDeleter
{
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// Opens a movie file for reading with the demuxers limited to the QuickTime / MP4 family, reading
// only through a file checked as a regular file of bounded size (a named pipe or a device is
// refused at once instead of blocking), so a crafted file can neither name another demuxer
// (playlists, concatenation lists) nor make the reader open other files or addresses. Returns the
// FFmpeg error code (negative) when the file cannot be opened as such a movie.
int open(const QString &path, Input &input);

// The most pixels a decoded picture may have (a little over an 8K frame), so a crafted header
// cannot make a decoder allocate pictures no preview has.
inline constexpr int mostPixels = 8192 * 4320;

// Reads what the streams' headers leave open (within the reader's default probe sizes), with the
// probing decoders held to mostPixels. Returns the FFmpeg error code (negative) on failure.
int findStreamInfo(AVFormatContext *input);

// FFmpeg's text for an error code.
QString errorText(int code);

// The first video stream that is a moving picture (cover art is skipped), or none.
const AVStream *firstVideo(const AVFormatContext *input);
// The first audio stream, or none.
const AVStream *firstAudio(const AVFormatContext *input);

// The stream's display matrix as the affine terms a, b, c, d (identity when it has none).
struct Turn
{
    double a = 1, b = 0, c = 0, d = 1;
};
Turn displayTurn(const AVStream *stream);

// Clockwise quarter turns that show the stored picture upright (0 to 3).
int quarterTurns(const AVStream *stream);

// Keeps the libraries' own log output to errors only (once per process).
void quietLogs();

} // namespace VideoInput
