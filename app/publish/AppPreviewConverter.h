#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/CancelToken.h"
#include "app/model/AppPreviewSpec.h"

#include <QCoroTask>
#include <QString>
#include <memory>

// Turns a video into an App Store app preview for a device: the AppPreviewSpec pixel size for the
// picture's shape (after the file's rotation), filled edge to edge (centred, never letterboxed),
// 30 frames per second, H.264 and AAC 44.1 kHz stereo in a QuickTime movie, with a sound track as
// long as the picture (silence where the video has none or its sound ends more than 0.05 s early;
// a longer sound is cut). The movie goes to the user's private temporary folder as
// "preview-<uuid>.mov"; the caller owns it. The source is only read.
namespace AppPreviewConverter {

class ConvertError : public BrevanoError
{
public:
    enum class Kind { exportFailed, noVideoTrack };
    ConvertError(Kind kind, QString reason = {}, QString detail = {});
    Kind kind() const { return m_kind; }
    const QString &reason() const { return m_reason; }

private:
    Kind m_kind;
    QString m_reason;
};

// The conversion itself, blocking: for a worker thread. Checks `cancel` between packets and
// throws Cancelled. A failed or cancelled conversion leaves no output file.
QString convertBlocking(const QString &source, const AppPreviewSpec &spec, const std::shared_ptr<CancelToken> &cancel);

// The conversion on the thread pool; the main thread stays free.
QCoro::Task<QString> convert(QString source, AppPreviewSpec spec, std::shared_ptr<CancelToken> cancel = {});

} // namespace AppPreviewConverter
