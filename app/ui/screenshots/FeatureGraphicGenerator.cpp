/*
 * Holds the settings of one language's feature graphic, draws it, and writes it into the project
 * folder. Each setter stores its value in one shared look and emits changed(), so a view can
 * redraw from look() without keeping a copy. The static paint() does the drawing for the live
 * preview and for render(), so what is shown and what is saved follow the same geometry.
 * generateAndSave() chains render, PNG encoding and file replacement, and keeps the generating
 * flag and the error message current for listeners along the way.
 */
#include "app/ui/screenshots/FeatureGraphicGenerator.h"

#include "app/model/SaveFile.h"

#include "app/compose/BlurEffect.h"
#include "app/core/PngEncoding.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/publish/ImageFiles.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/ProjectMediaError.h"
#include "app/model/LanguageNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <cmath>

namespace {

// Start and end of the gradient as fractions of the area, with y growing downwards. paint()
// multiplies them by the real size: topToBottom on 1024 × 500 runs from (512, 0) to (512, 500).
std::pair<QPointF, QPointF> gradientPoints(GradientDirection direction)
{
    switch (direction) {
    case GradientDirection::topLeadingToBottomTrailing:
        return {{0, 0}, {1, 1}};
    case GradientDirection::topToBottom:
        return {{0.5, 0}, {0.5, 1}};
    case GradientDirection::leadingToTrailing:
        return {{0, 0.5}, {1, 0.5}};
    case GradientDirection::bottomLeadingToTopTrailing:
        return {{0, 1}, {1, 0}};
    }
    // Reached only by a value outside the cases above; it gives the same diagonal as the default
    // look.
    return {{0, 0}, {1, 1}};
}

} // namespace

FeatureGraphicGenerator::FeatureGraphicGenerator(
    std::shared_ptr<Project> project, LocaleCode locale, std::function<void()> onGenerated, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_onGenerated(std::move(onGenerated))
{ }

// Only the mode changes: the second colour and the direction stay in the look while solid is
// chosen, so going back to the gradient brings them back.
void FeatureGraphicGenerator::setMode(BackgroundMode mode)
{
    m_look.mode = mode;
    Q_EMIT changed();
}

// Converts to RGB and forces full opacity, so a translucent colour cannot let the transparent base
// of render() through.
void FeatureGraphicGenerator::setPrimary(const QColor &color)
{
    m_look.primary = color.toRgb();
    m_look.primary.setAlphaF(1);
    Q_EMIT changed();
}

void FeatureGraphicGenerator::setSecondary(const QColor &color)
{
    m_look.secondary = color.toRgb();
    m_look.secondary.setAlphaF(1);
    Q_EMIT changed();
}

void FeatureGraphicGenerator::setDirection(GradientDirection direction)
{
    m_look.direction = direction;
    Q_EMIT changed();
}

// Keeps the scale within the limits, so 0.9 is stored as 0.85. changed() is emitted even when the
// value stays the same, so a listener that writes back into its controls must not trigger this
// setter again.
void FeatureGraphicGenerator::setLogoScale(double scale)
{
    m_look.logoScale = std::clamp(scale, minLogoScale, maxLogoScale);
    Q_EMIT changed();
}

QString FeatureGraphicGenerator::subtitle() const
{
    return QStringLiteral("1024\u00D7500 \u00B7 ") + LocaleCode::flag(m_locale) + QLatin1Char(' ')
        + LanguageNames::systemLanguageName(m_locale);
}

// The tiny addition makes up for binary rounding: 0.29 * 100 comes out just below 29 and would
// otherwise be cut to 28. A real fraction is still cut off, so 0.559 shows 55%.
QString FeatureGraphicGenerator::logoSizeLabel() const
{
    // A hair under a whole percent shows the lower one.
    const int percent = int(std::floor(m_look.logoScale * 100 + 1e-9));
    return tr("Logo size \u2014 %1%").arg(percent);
}

QString FeatureGraphicGenerator::colorLabel() const
{
    return m_look.mode == BackgroundMode::gradient ? tr("Start color") : tr("Color");
}

std::optional<QString> FeatureGraphicGenerator::iconURL() const
{
    const QString folder = ProfileStore::projectFolder(*m_project);
    if (auto play = PlayIconStore::iconURL(folder))
        return play;
    // The stored path is only followed inside the project folder.
    if (auto own = m_project->iconFilePath(folder); own && QFileInfo(*own).isFile())
        return own;
    return std::nullopt;
}

QString FeatureGraphicGenerator::noIconHint()
{
    return tr("No app icon yet. Add one on the App Icon card to include it on the feature graphic.");
}

// A null image stands for "no icon" and makes paint() fall back to the app's name.
QImage FeatureGraphicGenerator::iconImage() const
{
    const auto url = iconURL();
    return url ? ImageFiles::read(*url) : QImage();
}

void FeatureGraphicGenerator::paint(
    QPainter &painter, const QSizeF &size, const Look &look, const QImage &icon, const QString &name)
{
    const QRectF area(QPointF(0, 0), size);
    const double h = size.height();
    // 1 at the saved height of 500. A preview 250 high gets 0.5, so margins and shadow shrink
    // along with the picture.
    const double unit = h / height; // lengths given in points of the saved file
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (look.mode == BackgroundMode::gradient) {
        const auto [start, end] = gradientPoints(look.direction);
        QLinearGradient gradient(QPointF(start.x() * size.width(), start.y() * h),
            QPointF(end.x() * size.width(), end.y() * h));
        gradient.setColorAt(0, look.primary);
        gradient.setColorAt(1, look.secondary);
        painter.fillRect(area, gradient);
    } else {
        painter.fillRect(area, look.primary);
    }

    if (!icon.isNull()) {
        const double side = look.logoScale * h;
        // The logo's square sits in the middle of the area; at scale 0.55 and height 500 its side
        // is 275.
        const QRectF square(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        // An icon that isn't square is fitted whole and centred: 512 × 256 becomes 275 × 137.5
        // within the 275 square.
        const QSizeF fitted = QSizeF(icon.size()).scaled(square.size(), Qt::KeepAspectRatio);
        const QRectF target(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
            fitted.width(), fitted.height());
        QPainterPath clip;
        clip.addRoundedRect(square, 0.22 * side, 0.22 * side);
        // Draws onto whichever painter it is given and sets hints and clip itself, since both the
        // shadow and the visible icon use it.
        const auto drawIcon = [&](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setClipPath(clip);
            p.drawImage(target, icon);
        };
        // The shadow's rectangle, blur and offset are passed in device pixels, hence the mapping
        // and the factor m22, the painter's vertical scale.
        const QTransform device = painter.deviceTransform();
        BlurEffect::paintShadow(painter, device.mapRect(square), drawIcon, QColor(0, 0, 0, int(0.35 * 255)),
            18 * unit * device.m22(), QPointF(0, 8 * unit * device.m22()));
        // setClipPath replaces the clip that the caller set; restoring brings it back.
        painter.save();
        drawIcon(painter);
        painter.restore();
    } else if (!name.isEmpty()) {
        QFont font = painter.font();
        font.setBold(true);
        // A pixel size must be above zero, so a very low area still gets 1. At height 500 the name
        // is 90 pixels high.
        font.setPixelSize(std::max(1, int(std::lround(0.18 * h))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        const double margin = 30 * unit;
        painter.drawText(area.adjusted(margin, 0, -margin, 0), Qt::AlignCenter | Qt::TextWordWrap, name);
    }
    painter.restore();
}

// Looks up the icon and the project's name at each call, so a later repaint picks up a change to
// either.
void FeatureGraphicGenerator::paint(QPainter &painter, const QSizeF &size) const
{
    paint(painter, size, m_look, iconImage(), m_project->name());
}

QImage FeatureGraphicGenerator::render() const
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QSizeF(width, height));
    painter.end();
    return image;
}

bool FeatureGraphicGenerator::generateAndSave()
{
    m_generating = true;
    m_error.reset();
    Q_EMIT changed();
    // Ends a failed run: the flag and the message are set before changed(), because listeners read
    // both in their slots. Returning false lets callers write "return fail(…)".
    const auto fail = [this](const QString &message) {
        m_generating = false;
        m_error = message;
        Q_EMIT changed();
        return false;
    };
    const QImage image = render();
    if (image.isNull())
        return fail(tr("Could not render the image. Try again."));
    const auto png = pngData(image, true);
    if (!png)
        return fail(tr("Could not encode PNG."));

    try {
        const QString projectFolder = ProfileStore::projectFolder(*m_project);
        const auto language = m_locale.pathComponent();
        // Without a usable folder name for the language, the run stops before a path is built or a
        // file touched.
        if (!language)
            throw ProjectMediaError(tr("The feature graphic couldn't be saved."), QStringLiteral("language folder name"));
        const QString folder = QDir(projectFolder).filePath(QStringLiteral("feature-graphic/") + *language);
        if (!QDir().mkpath(folder))
            throw ProjectMediaError(tr("The feature graphic couldn't be saved."), folder);
        // The new file goes in beside the old ones and is renamed into place: a failed write
        // leaves the previous graphic as it was.
        QSaveFile file(QDir(folder).filePath(QStringLiteral("feature.png")));
        // The order matters: open, then write every byte, then commit. The first step that fails
        // skips the rest.
        if (!file.open(QIODevice::WriteOnly) || file.write(*png) != png->size() || !commitWhole(file))
            throw ProjectMediaError(tr("The feature graphic couldn't be saved."), file.errorString());
        // Runs only after the commit, so older files go once the new graphic is in place. Hidden
        // and system entries are listed too, leaving feature.png as the folder's one intended
        // entry.
        for (const QFileInfo &entry :
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.fileName() == QLatin1String("feature.png"))
                continue;
            // A link to a folder also reports isDir(); it is removed as a link, so the contents of
            // its target stay.
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    } catch (const std::exception &error) {
        return fail(UserFacing::report(error, UserFacing::Activity::file));
    }
    // The flag is cleared and announced before the callback, which therefore sees a finished run.
    m_generating = false;
    Q_EMIT changed();
    if (m_onGenerated)
        m_onGenerated();
    return true;
}
