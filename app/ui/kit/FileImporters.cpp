/*
 * Turns a request for pictures or for one document into a FilePicker request and passes what the
 * user chose to the callback given at construction. The panel is opened from the event loop, not
 * inside request(), so the importer and the widget it belongs to must both still exist by then. An
 * importer deleted while the panel is open drops the answer.
 */
#include "app/ui/kit/FileImporters.h"

#include <QTimer>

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
    // After the current update, so the screen finishes what it is doing first.
    QTimer::singleShot(0, this, [this] {
        if (!m_over)
            return;
        // The panel's callback may run after this importer is gone, so it holds a guarded pointer
        // and checks it before touching m_onPick.
        QPointer self(this);
        FilePicker::pick(m_over, panelRequest(m_allowsMultiple), [self](const QList<QUrl> &urls) {
            if (self && self->m_onPick)
                self->m_onPick(urls);
        });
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
    // For the suffixes p12 and pfx this gives "Signing certificate (*.p12 *.pfx)". Without
    // suffixes the list holds just the filter for all files.
    if (!patterns.isEmpty())
        request.nameFilters << QStringLiteral("%1 (%2)").arg(types.name, patterns.join(u' '));
    request.nameFilters << tr("All files (*)");
    return request;
}

void DocumentImporter::request()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_over)
            return;
        QPointer self(this);
        FilePicker::pick(m_over, panelRequest(m_types), [self](const QList<QUrl> &urls) {
            // The callback takes a single URL, so an empty list must be stopped here before
            // first() is called.
            if (self && self->m_onPick && !urls.isEmpty())
                self->m_onPick(urls.first());
        });
    });
}
