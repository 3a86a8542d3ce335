#include "app/core/HeicImage.h"

#include <QFile>
#include <QImageReader>
#include <libheif/heif.h>
#include <memory>

namespace HeicImage {

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct OptionsDeleter
{
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// The library's plugins are loaded once for the process.
void initialise()
{
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

struct Primary
{
    Context context;
    Handle handle;
};

std::optional<Primary> openPrimary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isHeif(file.peek(32)))
        return std::nullopt;
    file.close();
    initialise();
    Context context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    return Primary {std::move(context), Handle(raw)};
}

} // namespace

bool isHeif(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind
        = heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported;
}

std::optional<QSize> pixelSize(const QString &path)
{
    const auto primary = openPrimary(path);
    if (!primary)
        return std::nullopt;
    const int width = heif_image_handle_get_ispe_width(primary->handle.get());
    const int height = heif_image_handle_get_ispe_height(primary->handle.get());
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

QImage read(const QString &path)
{
    const auto primary = openPrimary(path);
    if (!primary)
        return {};
    // The same ceiling Qt's readers use, so a crafted file cannot ask for unbounded memory.
    const qint64 width = heif_image_handle_get_ispe_width(primary->handle.get());
    const qint64 height = heif_image_handle_get_ispe_height(primary->handle.get());
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (width <= 0 || height <= 0 || (limit > 0 && width * height * 4 > limit))
        return {};

    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    options->ignore_transformations = 1;
    heif_image *raw = nullptr;
    if (heif_decode_image(primary->handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
                .code
            != heif_error_Ok
        || !raw)
        return {};
    const std::unique_ptr<heif_image, ImageDeleter> image(raw);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return {};
    // Copied out, since the library's buffer goes with the image.
    return QImage(pixels, w, h, stride, QImage::Format_RGBA8888).copy();
}

} // namespace HeicImage
