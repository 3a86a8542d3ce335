/*
 * Draws a switch between two stores in two layers: the picker paints the track and the violet
 * highlight, and the checkable segments on top paint only their glyph, text and focus ring.
 * m_selection is the single source of truth, and sync() copies it into the segments' checked
 * states. A click on the other segment records where the highlight stands, starts a transition,
 * stores the new selection and then emits. highlightRect() blends from the recorded place to the
 * selected segment on each repaint. PlayStoreIcon also offers its glyph as static functions, so a
 * segment can draw it without a child widget.
 */
#include "app/ui/kit/StorePicker.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/kit/Transition.h"

#include <QHBoxLayout>
#include <QPainter>

PlayStoreIcon::PlayStoreIcon(const QColor &tint, int size, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
{
    setObjectName(QStringLiteral("playStoreIcon"));
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so the icon can lie on something clickable
    // without blocking it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayStoreIcon::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

// For 14 × 14 the inset is 2.24, so the corners are (2.24, 2.24), (11.76, 7) and (2.24, 11.76).
// For 20 × 14 the side is still 14 and everything shifts right by 3.
QPainterPath PlayStoreIcon::path(const QSizeF &size)
{
    const double side = std::min(size.width(), size.height());
    const QPointF origin((size.width() - side) / 2, (size.height() - side) / 2);
    const double inset = 0.16 * side;
    QPainterPath triangle;
    triangle.moveTo(origin + QPointF(inset, inset));
    triangle.lineTo(origin + QPointF(side - inset, side / 2));
    triangle.lineTo(origin + QPointF(inset, side - inset));
    triangle.closeSubpath();
    return triangle;
}

void PlayStoreIcon::paint(QPainter &painter, const QRectF &rect, const QColor &tint)
{
    // save() and restore() keep the translation and render hint from leaking into the caller's
    // painter, which a segment goes on using for its text.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.fillPath(path(rect.size()), tint);
    painter.restore();
}

void PlayStoreIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_tint);
}

namespace {

// One half of the switch. It is used only inside StorePicker, which puts it in its layout and
// decides whether it is checked.
class StoreSegment : public QAbstractButton
{
public:
    PlatformFamily family;

    StoreSegment(PlatformFamily store, const QString &title)
        : family(store)
    {
        setText(title);
        // A checkable button toggles itself on every click, so a press on the selected segment
        // would uncheck it. The picker's sync() after each click puts the state right.
        setCheckable(true);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    }

    QSize sizeHint() const override
    {
        // Left padding 12, glyph 14, gap 6, text, right padding 12: a text 60 pixels wide gives
        // 104. These numbers must match the positions in paintEvent, or the text is cut off or
        // sits off centre.
        return {12 + 14 + 6 + fontMetrics().horizontalAdvance(text()) + 12, fontMetrics().height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The violet highlight is the picker's, so it can move from one segment to the other.
        const QPainterPath capsule = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasFocus()) {
            painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.5), 1));
            painter.drawPath(capsule);
        }
        const QColor color = isChecked() ? BrandPalette::textPrimary : BrandPalette::textSecondary;
        const QRectF glyph(12, (height() - 14) / 2.0, 14, 14);
        if (family == PlatformFamily::apple)
            SymbolCatalog::paint(painter, u"apple.logo", glyph, color);
        else
            PlayStoreIcon::paint(painter, glyph, color);
        painter.setPen(color);
        painter.setFont(font());
        // The text starts at x = 12 + 14 + 6 = 32. The rectangle reaches past the right edge,
        // which is harmless because the text is aligned left and sizeHint() reserves its width.
        painter.drawText(QRectF(glyph.right() + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// The segments are created without a parent; adding them to the row, whose layout belongs to the
// picker, makes the picker their owner.
StorePicker::StorePicker(PlatformFamily selection, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_apple(new StoreSegment(PlatformFamily::apple, tr("App Store")))
    , m_google(new StoreSegment(PlatformFamily::google, tr("Play Store")))
{
    setObjectName(QStringLiteral("storePicker"));
    m_apple->setObjectName(QStringLiteral("storePickerAppStore"));
    m_google->setObjectName(QStringLiteral("storePickerPlayStore"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    row->addWidget(m_apple);
    row->addWidget(m_google);
    for (QAbstractButton *segment : {m_apple, m_google}) {
        connect(segment, &QAbstractButton::clicked, this, [this, segment] {
            // The cast holds because both buttons are created as StoreSegment in the initialiser
            // list.
            const PlatformFamily chosen = static_cast<StoreSegment *>(segment)->family;
            const bool changed = chosen != m_selection;
            if (changed) {
                // Read before m_selection and the progress change, so it is the place where the
                // highlight is drawn now. A click during a running move therefore starts from the
                // halfway position instead of jumping.
                m_highlightFrom = highlightRect();
                m_highlightProgress = 0;
                Transition::run(this, "highlight", 0, 1, 180, Transition::easeOut(), [this](double progress) {
                    m_highlightProgress = progress;
                    update();
                });
            }
            m_selection = chosen;
            // Runs for a press on the selected segment too, to undo the button's own toggle. It
            // also comes before the signal, so a listener finds the selection and the checked
            // states already up to date.
            sync();
            if (changed)
                Q_EMIT selectionChanged(chosen);
        });
    }
    sync();
}

// Emits nothing because setChecked() does not raise clicked(), the only signal the picker listens
// to. No transition is started either.
void StorePicker::setSelection(PlatformFamily selection)
{
    m_selection = selection;
    sync();
}

QAbstractButton *StorePicker::segment(PlatformFamily family) const
{
    return family == PlatformFamily::apple ? m_apple : m_google;
}

void StorePicker::sync()
{
    // Checked segments carry the selected state for screen readers.
    m_apple->setChecked(m_selection == PlatformFamily::apple);
    m_google->setChecked(m_selection == PlatformFamily::google);
}

void StorePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(capsule, GlassPanel::materialFill());
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.drawPath(capsule);
    // Drawn by the parent, so it lies beneath the segments' glyphs and texts.
    const QPainterPath highlight = ContinuousCorners::capsule(highlightRect().adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(highlight, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.28));
    painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.55), 1));
    painter.drawPath(highlight);
}

QRectF StorePicker::highlightRect() const
{
    // The geometry is in the picker's coordinates, so it can be painted as it is. It is read
    // afresh each time, so a layout change during the move shifts the goal as well.
    const QRectF target = segment(m_selection)->geometry();
    // With no move under way, or no start recorded yet, the highlight sits exactly on the segment.
    if (m_highlightProgress >= 1 || m_highlightFrom.isEmpty())
        return target;
    const double t = m_highlightProgress;
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // Each edge is blended on its own, so the width changes smoothly between segments of different
    // width. A left edge going from 3 to 103 is at 28 when t is 0.25.
    return QRectF(QPointF(mix(m_highlightFrom.left(), target.left()), mix(m_highlightFrom.top(), target.top())),
        QPointF(mix(m_highlightFrom.right(), target.right()), mix(m_highlightFrom.bottom(), target.bottom())));
}
