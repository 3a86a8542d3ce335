#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/core/BrevanoError.h"
#include "app/model/LocaleCode.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

class QPainter;

#include <QByteArray>
#include <QDir>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

// Turns one screen of a project (a platform, a screen number, a locale) into the PNG the stores
// receive: opaque, exactly the store's pixel size, composed by ComposedScreen. The same inputs
// give byte-identical files on every run and on every thread, whatever was rendered before, so
// publishing can compare checksums. Every function may be called from any thread, several at
// once (the export renders on all cores); a slot's poster painter must be safe to call there too.
class ScreenshotRenderer
{
public:
    class RenderError : public BrevanoError
    {
    public:
        enum class Kind { noScreenshot, renderFailed, encodeFailed };
        explicit RenderError(Kind kind, QString detail = {});
        Kind kind() const { return m_kind; }
        static QString message(Kind kind);

    private:
        Kind m_kind;
    };

    // The destination could not be written; the previous file, if any, is untouched.
    class WriteError : public BrevanoError
    {
    public:
        WriteError(const QString &destination, const QString &reason);
    };

    // What the project holds for one screen, as plain values.
    struct Slot
    {
        QString projectFolder;
        TargetPlatform platform = TargetPlatform::ios;
        Orientation orientation = Orientation::portrait;
        int screen = 1; // the number in the source screenshot's file name
        LocaleCode locale;
        LocaleCode defaultLocale;
        TemplateOverrides storedStyle; // the screen's overrides, else the project's, else empty
        QString headline;
        QString subtitle;
        QString appName;
        QString award;
        QList<ComposedScreen::Stat> stats;
        std::optional<QUuid> templateID;
        std::optional<QString> iconRelativePath;
        ComposedScreen::PosterPainter poster;
    };

    // The platform's store size, turned to the orientation (a landscape canvas is at least as
    // wide as high, a portrait one at least as high as wide).
    static QSizeF canvasSize(TargetPlatform platform, Orientation orientation);

    // The source screenshot file for a screen number in a folder: the first image file (png,
    // jpg, jpeg, heic) by name whose name starts with digits equal to the number.
    static std::optional<QString> screenshotFile(const QDir &folder, int number);

    // The folder holding a slot's source screenshots for `locale`; none for an unsafe locale code.
    static std::optional<QString> sourceFolder(const Slot &slot, const LocaleCode &locale);

    // Draws `screen` at `size` onto opaque black and encodes it as PNG without alpha.
    static QByteArray render(const ComposedScreen &screen, const QSizeF &size);
    // Draws `paint` into an opaque canvas of `pixels` and encodes it as PNG without alpha; with
    // `covered` false it goes onto black, with true the painting itself must cover every pixel
    // opaquely. Canvas memory is handed from one call to the next, on any thread, so a call
    // finds its pages ready. Throws RenderError.
    static QByteArray paintPng(QSize pixels, bool covered, const std::function<void(QPainter &)> &paint);

    // Renders a slot and replaces `destination` only once the new bytes are complete; on any
    // failure the old file stays. Throws RenderError or WriteError. Creates no folders.
    static void renderSlot(const Slot &slot, const QString &destination);

    // The ComposedScreen renderSlot draws, with its images loaded (for previews and tests).
    static ComposedScreen composedScreen(const Slot &slot);

    // Whether the first render of the process (three passes) has happened.
    static bool warmedUp();
    // Counts full renders (tests).
    static int renderCount();
};
