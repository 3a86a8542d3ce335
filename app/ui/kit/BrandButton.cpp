/*
 * Paints two kinds of capsule button and keeps the frames of a shining one cheap. A shine frame
 * comes in through shineFrame, which marks the button opaque for one paint, so that Qt leaves out
 * the widgets behind it; paintEvent takes the mark back and draws over a kept picture of what lies
 * there, or asks for an ordinary repaint. An ordinary paint takes that picture before anything of
 * the button is drawn, and an event filter on the ancestors notes when it has gone stale. The
 * secondary button shares the press blending but keeps no pictures.
 */
#include "app/ui/kit/BrandButton.h"

#include "app/ui/kit/CapsuleLayout.h"

#include "app/compose/BandedDrawing.h"
#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/kit/ShineTimer.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

namespace {

// Scales about the capsule's centre, so a pressed button shrinks in place. With a capsule from x =
// 0 to 100, a scale of 0.98 puts its edges at 1 and 99.
void applyPressTransform(QPainter &painter, const QRectF &capsule, double scale)
{
    // The exact comparison works at rest, because a press amount of 0 makes `between` return 1.0
    // itself with no rounding.
    if (scale == 1.0)
        return;
    painter.translate(capsule.center());
    painter.scale(scale, scale);
    painter.translate(-capsule.center());
}

// Linear blend: amount 0 gives `up`, 1 gives `down`, and 0.5 between 1.0 and 0.85 gives 0.925.
double between(double up, double down, double amount)
{
    return up + (down - up) * amount;
}

} // namespace

BrandButton::BrandButton(const QString &text, BrandButtonStyle style, QWidget *parent)
    : KitButton(text, parent)
{
    setObjectName(QStringLiteral("brandButton"));
    setButtonStyle(style);
    // setButtonStyle makes this call only if the margins differ from those of the default style,
    // so the constructor makes it in any case.
    CapsuleLayout::follow(this);
}

void BrandButton::setButtonStyle(BrandButtonStyle style)
{
    // Compared before m_style is overwritten, as the old margins are gone afterwards.
    const bool moved = style.margins() != m_style.margins();
    m_style = style;
    const auto look = currentLook();
    setFont(TextStyles::font(look.font, look.weight));
    syncTimer();
    if (moved)
        CapsuleLayout::follow(this); // the room around the capsule changed: the layout reads it again
    updateGeometry();
    update();
}

// Takes the look at both ends of a press and blends between them. Opacity and scale are the two
// values the pressed flag changes, so the rest can come from the unpressed look; a new value that
// depends on the press has to be blended here too.
BrandButtonStyle::Look BrandButton::currentLook() const
{
    const bool reduceMotion = !AnimationPolicy::enabled();
    BrandButtonStyle::Look look = m_style.look(isEnabled(), false, reduceMotion);
    const BrandButtonStyle::Look down = m_style.look(isEnabled(), true, reduceMotion);
    const double amount = pressAmount();
    look.opacity = between(look.opacity, down.opacity, amount);
    look.scale = between(look.scale, down.scale, amount);
    return look;
}

QMargins BrandButton::padding() const
{
    // The paddings depend on `compact` alone, so fixed flags will do, and the button keeps its
    // size when it is disabled or pressed.
    const auto look = m_style.look(true, false, true);
    return {look.horizontalPadding, look.verticalPadding, look.horizontalPadding, look.verticalPadding};
}

QMargins BrandButton::outerMargins() const
{
    return m_style.margins();
}

// Answers for style and enabled state only. Whether animations are allowed enters through
// showsShine in currentLook.
bool BrandButton::shines() const
{
    return m_style.shine && isEnabled();
}

namespace {

// Paints a soft white band, brightest in its middle and turned by 18 degrees, at its place for
// this moment. The caller has to confine it to the rounded shape: paintFace does so with
// source-atop, paintEvent with a clip path.
void paintSweep(QPainter &painter, const QRectF &capsule, double seconds)
{
    const double bandWidth = 0.45 * capsule.width();
    QRectF band(capsule.left(), capsule.top(), bandWidth, capsule.height());
    band.translate(BrandButtonStyle::sweepOffset(seconds, capsule.width()), 0);
    QLinearGradient sweep(band.topLeft(), band.topRight());
    sweep.setColorAt(0, QColor(255, 255, 255, 0));
    sweep.setColorAt(0.5, BrandPalette::withOpacity(Qt::white, 0.45));
    sweep.setColorAt(1, QColor(255, 255, 255, 0));
    // In bands of device lines: Qt hands a larger anti-aliased fill to its thread pool and waits
    // for it, a dozen thread wake-ups a frame for a few thousand pixels. The band turns inside
    // each strip, so the strips themselves stay level.
    BandedDrawing::draw(painter, capsule, [&](QPainter &p) {
        p.translate(band.center());
        p.rotate(18);
        p.translate(-band.center());
        p.fillRect(band, sweep);
    });
}

void paintFill(QPainter &painter, const QPainterPath &shape, const QRectF &capsule, double opacity)
{
    QLinearGradient gradient(capsule.topLeft(), capsule.bottomRight());
    gradient.setColorAt(0, BrandPalette::brandViolet);
    gradient.setColorAt(1, BrandPalette::brandBlue);
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.fillPath(shape, gradient);
    painter.restore();
}

// `size` is in device-independent pixels: 100 by 40 at a ratio of 2 makes an image of 200 by 80
// that is still painted in coordinates of 100 by 40. The fill is needed because a new QImage holds
// uninitialised pixels.
QImage blankLayer(QSize size, qreal ratio)
{
    QImage layer((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    return layer;
}

} // namespace

// Draws the resting face from kept layers, rebuilding them when the key differs. The key holds
// neither the scale nor the kind of glyph, so paintEvent calls this only at scale 1.0 and without
// a spinner. Anything new that changes the fill, outline or label must join the key, or the old
// layers stay on screen.
void BrandButton::paintFace(QPainter &painter, const BrandButtonStyle::Look &look, const QRectF &capsule, double seconds)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const FaceKey key {size(), ratio, text(), symbol(), font(), isEnabled()};
    if (!(key == m_face.key)) {
        const QPainterPath shape = ContinuousCorners::capsule(capsule);
        QImage fill = blankLayer(size(), ratio);
        {
            QPainter p(&fill);
            p.setRenderHint(QPainter::Antialiasing);
            paintFill(p, shape, capsule, look.gradientOpacity);
        }
        QImage ink = blankLayer(size(), ratio);
        {
            QPainter p(&ink);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(BrandPalette::withOpacity(Qt::white, look.strokeOpacity), 1));
            p.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, so that the line lies wholly inside the capsule's
            // edge.
            p.drawPath(ContinuousCorners::capsule(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
            paintLabel(p, capsule, BrandPalette::withOpacity(Qt::white, look.textOpacity));
        }
        m_face.fill = fill;
        m_face.ink = QPixmap::fromImage(ink);
        // Dropped with the old layers; the next visible sweep allocates one that fits the new
        // fill.
        m_face.frame = QImage();
        m_face.key = key;
    }
    if (look.showsShine && BrandButtonStyle::sweepVisible(seconds)) {
        // The band lands only where the capsule is (source-atop over the capsule's own pixels), in
        // a frame kept between frames rather than a fresh picture each time.
        if (m_face.frame.size() != m_face.fill.size())
            m_face.frame = QImage(m_face.fill.size(), QImage::Format_ARGB32_Premultiplied);
        // Overwrites the previous frame's band with the clean fill. Copying the bytes in one go
        // relies on both images having the same size and format, and so the same line length; a
        // change of format in blankLayer must be made for the frame as well.
        std::memcpy(m_face.frame.bits(), m_face.fill.constBits(), size_t(m_face.fill.sizeInBytes()));
        // The copy carries pixels only, and a newly allocated frame starts with a ratio of 1.
        m_face.frame.setDevicePixelRatio(ratio);
        {
            QPainter p(&m_face.frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            paintSweep(p, capsule, seconds);
        }
        painter.drawImage(0, 0, m_face.frame);
    } else {
        painter.drawImage(0, 0, m_face.fill);
    }
    // Drawn last, so the band passes beneath the outline and the label.
    painter.drawPixmap(0, 0, m_face.ink);
}

// Puts the event filter on the parents up to and including the window. It runs again with each new
// backdrop, so a changed chain of parents is picked up then; an unchanged one returns early. The
// QPointers turn null when an ancestor is deleted, which the removal loop skips.
void BrandButton::watchAncestors()
{
    QList<QPointer<QWidget>> ancestors;
    for (QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        ancestors.append(up);
    if (ancestors == m_watched)
        return;
    for (const QPointer<QWidget> &old : std::as_const(m_watched))
        if (old)
            old->removeEventFilter(this);
    m_watched = ancestors;
    for (const QPointer<QWidget> &up : std::as_const(m_watched))
        up->installEventFilter(this);
}

// Catches an ancestor painting in the same pass as a shine frame. Ancestors paint before their
// children, so the stale mark is set by the time this button's paintEvent reads it. While the
// button is not opaque there is nothing to note, as an ordinary paint replaces or drops the
// backdrop anyway.
bool BrandButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && testAttribute(Qt::WA_OpaquePaintEvent) && !m_backdrop.isNull()) {
        auto *behind = static_cast<QWidget *>(watched);
        // The event's region is in the ancestor's coordinates, so the button's rectangle is mapped
        // into them before the two are compared.
        const QRect mine(mapTo(behind, QPoint(0, 0)), size());
        if (static_cast<QPaintEvent *>(event)->region().boundingRect().intersects(mine.adjusted(-1, -1, 1, 1)))
            m_backdropStale = true;
    }
    return KitButton::eventFilter(watched, event);
}

void BrandButton::changeEvent(QEvent *event)
{
    // The picture shows what lay behind the button under its old parent. With it gone, the next
    // shine frame takes the ordinary path.
    if (event->type() == QEvent::ParentChange)
        m_backdrop = QImage();
    KitButton::changeEvent(event);
}

void BrandButton::shineFrame(bool whole)
{
    const QRect area = whole ? rect() : capsuleArea();
    // Without a fitting picture, or with a spinner or a press under way, paintEvent could not use
    // the backdrop, so an ordinary update is asked for at once instead of an opaque paint that
    // would have to be repeated.
    if (m_backdrop.isNull() || m_backdropSize != size() || glyph() == Glyph::spinner || pressAmount() > 0) {
        update(area);
        return;
    }
    m_overBackdrop = true;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    update(area);
}

// Must run before the button draws anything, or its own face would end up in the picture.
void BrandButton::keepBackdrop(QPainter &painter, const QRegion &painted)
{
    // Cleared first, so that each early return below leaves no picture, and shine frames stay
    // ordinary.
    m_backdrop = QImage();
    QBackingStore *store = window() ? window()->backingStore() : nullptr;
    QPaintEngine *engine = painter.paintEngine();
    // Only a paint into the window's own backing store, never a grab into a picture.
    if (!store || !engine || engine->paintDevice() != store->paintDevice() || store->paintDevice()->devType() != QInternal::Image
        || !(QRegion(rect()) - painted).isEmpty())
        return;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    // Maps the button to pixels of the store: 100 by 40 at (10, 20) in the window with a ratio of
    // 2 becomes 200 by 80 at (40 / 2, 40).
    const QRect pixels = painter.deviceTransform().mapRect(QRectF(rect())).toAlignedRect();
    // QImage::copy fills whatever lies outside the image with blank pixels, which would later be
    // drawn as if they were the background.
    if (!image->rect().contains(pixels))
        return;
    m_backdrop = image->copy(pixels);
    m_backdrop.setDevicePixelRatio(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    m_backdropSize = size();
    m_backdropStale = false;
    watchAncestors();
}

void BrandButton::paintEvent(QPaintEvent *event)
{
    auto look = currentLook();
    // Beneath a sheet the button stands still (its frames stop there).
    if (look.showsShine && SheetHost::isBeneathSheet(this))
        look.showsShine = false;
    if (look.showsShine)
        ShineTimer::shared().painted(this);
    const QRectF capsule = capsuleRect();
    const double seconds = BrandButtonStyle::phaseSeconds(QDateTime::currentDateTimeUtc());
    // The state in which a backdrop is worth having: shining, unscaled and without a spinner.
    const bool kept = look.showsShine && look.scale == 1.0 && glyph() != Glyph::spinner;
    bool overBackdrop = false;
    if (m_overBackdrop) {
        m_overBackdrop = false;
        // Taken back at once, so the opaque mark covers this one paint and later paints let the
        // widgets behind draw again.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        overBackdrop = kept && !m_backdrop.isNull() && m_backdropSize == size();
        if (!overBackdrop) {
            // Nothing behind the button painted, and there is no picture of it: paint it all again.
            m_backdrop = QImage();
            update();
            return;
        }
    }
    // Held in a local because m_backdrop may be cleared just below while this paint still needs
    // the picture. QImage shares its pixels, so this copies none.
    const QImage backdrop = overBackdrop ? m_backdrop : QImage();
    if (overBackdrop && m_backdropStale) {
        // Drawn over the old picture this once; the widgets behind paint in the next pass.
        m_backdropStale = false;
        m_backdrop = QImage();
        update();
    }
    QPainter painter(this);
    if (overBackdrop)
        painter.drawImage(0, 0, backdrop);
    else if (kept)
        keepBackdrop(painter, event->region());
    else
        m_backdrop = QImage();
    painter.setRenderHint(QPainter::Antialiasing);
    // Opacity and scale come after the backdrop, which has to go down at full strength and in its
    // true place.
    painter.setOpacity(look.opacity);
    applyPressTransform(painter, capsule, look.scale);

    const QPainterPath shape = ContinuousCorners::capsule(capsule);
    if (look.showsShine)
        m_glow.paint(painter, shape,
            BrandPalette::withOpacity(BrandPalette::brandViolet, BrandButtonStyle::glowOpacity(seconds)),
            look.glowBlurRadius);
    if (look.shadowOpacity > 0)
        m_shadow.paint(painter, shape, BrandPalette::withOpacity(BrandPalette::brandViolet, look.shadowOpacity),
            look.shadowRadius, QPointF(0, look.shadowOffset));

    if (look.scale == 1.0 && glyph() != Glyph::spinner) {
        // The usual case, and every frame of a shine: the kept layers.
        paintFace(painter, look, capsule, seconds);
    } else {
        // Pressed (scaled) or with a turning spinner: drawn afresh.
        paintFill(painter, shape, capsule, look.gradientOpacity);
        if (look.showsShine && BrandButtonStyle::sweepVisible(seconds)) {
            painter.save();
            // Here the band goes straight onto the widget, where source-atop would also tint the
            // background around the capsule, so a clip confines it.
            painter.setClipPath(shape);
            paintSweep(painter, capsule, seconds);
            painter.restore();
        }
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, look.strokeOpacity), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ContinuousCorners::capsule(capsule.adjusted(0.5, 0.5, -0.5, -0.5)));
        paintLabel(painter, capsule, BrandPalette::withOpacity(Qt::white, look.textOpacity));
    }
    paintFocusRing(painter, capsule);
}

BrandSecondaryButton::BrandSecondaryButton(const QString &text, bool prominent, QWidget *parent)
    : KitButton(text, parent)
{
    setObjectName(QStringLiteral("brandSecondaryButton"));
    TextStyles::apply(this, TextStyle::callout, QFont::DemiBold);
    setProminent(prominent);
    CapsuleLayout::follow(this);
}

void BrandSecondaryButton::setProminent(bool prominent)
{
    m_style.prominent = prominent;
    update();
}

void BrandSecondaryButton::setDestructive(bool destructive)
{
    // Changes the label's colour and nothing that affects size, so a repaint is enough.
    m_destructive = destructive;
    update();
}

QMargins BrandSecondaryButton::padding() const
{
    return {BrandSecondaryButtonStyle::horizontalPadding, BrandSecondaryButtonStyle::verticalPadding,
        BrandSecondaryButtonStyle::horizontalPadding, BrandSecondaryButtonStyle::verticalPadding};
}

QMargins BrandSecondaryButton::outerMargins() const
{
    return BrandSecondaryButtonStyle::margins();
}

// Blends a press as the primary button does. For a disabled button both looks are equal, so a
// press amount left over has no visible effect.
BrandSecondaryButtonStyle::Look BrandSecondaryButton::currentLook() const
{
    BrandSecondaryButtonStyle::Look look = m_style.look(isEnabled(), false);
    const BrandSecondaryButtonStyle::Look down = m_style.look(isEnabled(), true);
    const double amount = pressAmount();
    look.opacity = between(look.opacity, down.opacity, amount);
    look.scale = between(look.scale, down.scale, amount);
    return look;
}

void BrandSecondaryButton::paintEvent(QPaintEvent *)
{
    const auto look = currentLook();
    const QRectF capsule = capsuleRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    applyPressTransform(painter, capsule, look.scale);
    paintCapsule(painter, capsule, look.fill, look.stroke);
    // Red replaces the look's text colour but not the painter's opacity, so a disabled destructive
    // button fades like the others.
    paintLabel(painter, capsule, m_destructive ? BrandPalette::systemRed : look.text);
    paintFocusRing(painter, capsule);
}

// The path runs half a unit inside the capsule: for edges at 0 and 100 it lies at 0.5 and 99.5,
// and the line covers 0 to 1 and 99 to 100. drawPath would also fill with the painter's brush, so
// the caller must not have set one.
void BrandSecondaryButton::paintCapsule(QPainter &painter, const QRectF &capsule, const QBrush &fill, const QColor &stroke)
{
    const QPainterPath shape = ContinuousCorners::capsule(capsule.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}
