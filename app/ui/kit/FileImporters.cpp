#include "app/ui/kit/FileImporters.h"

#include <QTimer>

namespace {

// Opens the panel after the current update, so the screen finishes what it is doing first; the
// choice reaches `picked` only while `owner` lives.
void pickAfterUpdate(QObject *owner, QPointer<QWidget> over, FilePicker::Request request, FilePicker::Picked picked)
{
    QTimer::singleShot(0, owner, [owner, over, request = std::move(request), picked = std::move(picked)] {
        if (!over)
            return;
        QPointer<QObject> alive(owner);
        FilePicker::pick(over, request, [alive, picked](const QList<QUrl> &urls) {
            if (alive)
                picked(urls);
        });
    });
}

} // namespace

ImageImporter::ImageImporter(QWidget *over, bool allowsMultiple, Pick onPick)
    : QObject(over)
    , m_over(over)
    , m_allowsMultiple(allowsMultiple)
    , m_onPick(std::move(onPick))
{
}

FilePicker::Request ImageImporter::panelRequest(bool allowsMultiple)
{
    FilePicker::Request request;
    request.mode = allowsMultiple ? FilePicker::Mode::filesAndFolders : FilePicker::Mode::files;
    request.multiple = allowsMultiple;
    request.nameFilters = {tr("Images (*.png *.jpg *.jpeg *.heic)")};
    return request;
}

void ImageImporter::request()
{
    pickAfterUpdate(this, m_over, panelRequest(m_allowsMultiple), [this](const QList<QUrl> &urls) {
        if (m_onPick)
            m_onPick(urls);
    });
}

DocumentImporter::ContentTypes DocumentImporter::signingCertificate()
{
    return {tr("Signing certificate"), {QStringLiteral("p12"), QStringLiteral("pfx")}};
}

DocumentImporter::ContentTypes DocumentImporter::provisioningProfile()
{
    return {tr("Provisioning profile"), {QStringLiteral("mobileprovision"), QStringLiteral("provisionprofile")}};
}

DocumentImporter::ContentTypes DocumentImporter::androidKeystore()
{
    return {tr("Android keystore"),
        {QStringLiteral("jks"), QStringLiteral("keystore"), QStringLiteral("p12"), QStringLiteral("pfx")}};
}

DocumentImporter::DocumentImporter(QWidget *over, ContentTypes types, Pick onPick)
    : QObject(over)
    , m_over(over)
    , m_types(std::move(types))
    , m_onPick(std::move(onPick))
{
}

FilePicker::Request DocumentImporter::panelRequest(const ContentTypes &types)
{
    FilePicker::Request request;
    request.mode = FilePicker::Mode::files;
    request.multiple = false;
    QStringList patterns;
    for (const QString &suffix : types.suffixes)
        patterns << QStringLiteral("*.") + suffix;
    if (!patterns.isEmpty())
        request.nameFilters << QStringLiteral("%1 (%2)").arg(types.name, patterns.join(u' '));
    request.nameFilters << tr("All files (*)");
    return request;
}

void DocumentImporter::request()
{
    pickAfterUpdate(this, m_over, panelRequest(m_types), [this](const QList<QUrl> &urls) {
        if (m_onPick && !urls.isEmpty())
            m_onPick(urls.first());
    });
}
