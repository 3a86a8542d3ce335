#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// Draws an image turned or tilted in space (the painter's transform rotates, shears or projects)
// with smooth sampling, as QPainter::drawImage(target, image) does, at a fraction of its cost: each
// device pixel looks the image up once through the inverse of the painter's transform (a bilinear
// lookup), a band of rows at a time, and each band is laid on the device untransformed, under the
// painter's clip and opacity. Pixels outside the image take its nearest edge and a clip gives the
// drawing its smooth outline, as drawImage's own does. Anything else (a plain scale, no smooth sampling, an
// image format without a direct lookup, a composition other than source-over, a corner behind the
// eye) is drawn by drawImage.
namespace ProjectedImage {

// `clipBounds`, when not empty, says the caller has clipped the painter to a shape inside both
// `target` and `clipBounds` (local coordinates): only that part is looked up and no clip is added.
// When it is empty, the drawing is clipped to `target`.
void draw(QPainter &painter, const QRectF &target, const QImage &image, const QRectF &clipBounds = {});

} // namespace ProjectedImage
