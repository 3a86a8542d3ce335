#include "app/publish/VideoInput.h"

#include <QFile>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace VideoInput {

int open(const QString &path, Input &input)
{
    quietLogs();
    AVDictionary *options = nullptr;
    // The QuickTime demuxer's own name lists the whole family it reads (mov, mp4, m4a, 3gp, ...).
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // External data references of a movie stay unopened (the demuxer's default, made explicit).
    av_dict_set(&options, "enable_drefs", "0", 0);
    AVFormatContext *raw = nullptr;
    const int rc = avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        return rc;
    input.reset(raw);
    return 0;
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

const AVStream *firstVideo(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *s = input->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return s;
    }
    return nullptr;
}

const AVStream *firstAudio(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return input->streams[i];
    }
    return nullptr;
}

Turn displayTurn(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {};
    const auto *m = reinterpret_cast<const int32_t *>(data);
    // 16.16 fixed point, row-major [a b u; c d v; x y w].
    constexpr double one = 65536.0;
    return {m[0] / one, m[1] / one, m[3] / one, m[4] / one};
}

int quarterTurns(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t *>(data));
    if (std::isnan(counterClockwise))
        return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return int(((turns % 4) + 4) % 4);
}

void quietLogs()
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
}

} // namespace VideoInput
