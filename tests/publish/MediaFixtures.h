/*
 * Puts files and pictures on disk for tests and helps to check the results. The writing helpers
 * create the folder first and return the full path, so a call can stand directly as an argument of
 * the code under test. They keep no state, and all are inline so that several test sources can
 * include them.
 */
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>
#include <libheif/heif.h>

namespace mediafixtures {

// Replaces a file of the same name. The file is closed when the function returns, so the bytes are
// on disk before the caller uses the path.
inline QString write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A missing file and an empty one both give empty bytes, so compare the result with known content.
inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture in vertical bands of the given colours, equally wide.
inline QImage bands(int width, int height, const QList<QColor> &colours)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Kept as a fraction so that the bands fill the whole width: 100 pixels in 3 colours start at
    // 0, 33.3 and 66.7.
    const double step = double(width) / colours.size();
    for (qsizetype i = 0; i < colours.size(); ++i)
        painter.fillRect(QRectF(i * step, 0, step, height), colours.at(i));
    return image;
}

// The format decides the content and the name has no say, so a file can be given an extension that
// does not match it.
inline QString saveImage(const QString &folder, const QString &name, const QImage &image, const char *format)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

// A small HEIC picture made with libheif's encoder (none is committed). Empty when this libheif
// has no HEVC encoder.
inline QString saveHeic(const QString &folder, const QString &name, int width, int height, QColor colour)
{
    // Callers have to handle the empty path. The same value comes back when encoding or writing
    // fails.
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        return {};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image *image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows may be padded, so a row starts at y times the stride, not at y * width * 3.
            uint8_t *p = pixels + y * stride + x * 3;
            p[0] = uint8_t(colour.red());
            p[1] = uint8_t(colour.green());
            p[2] = uint8_t(colour.blue());
        }
    }
    // The file is written only after encoding succeeded, and both steps end before the releases
    // below, which run either way.
    const bool ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok
        && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return ok ? path : QString();
}

// Whether a pixel is close to a colour (scaling blurs edges a little).
inline bool near(QRgb pixel, QColor colour, int tolerance = 24)
{
    // Each channel is compared by itself as a signed difference. With 24, a red of 231 still
    // matches 255 and 230 does not. Alpha is ignored, so a transparent pixel needs its own check.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

} // namespace mediafixtures
