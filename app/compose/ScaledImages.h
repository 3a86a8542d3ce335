#pragma once

#include <QImage>
#include <QSize>

// Smooth down-scales of whole images, remembered per thread for the last few images and sizes:
// the editor's canvas draws the same screenshot at the same size frame after frame, and one
// render draws the device more than once (its reflection, its shadow). The result is exactly
// what QImage::scaled gives.
namespace ScaledImages {

QImage smooth(const QImage &image, QSize target);
// Forgets this thread's scales (the exporter's threads after each render).
void forgetOnThisThread();

} // namespace ScaledImages
