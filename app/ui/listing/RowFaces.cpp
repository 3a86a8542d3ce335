/*
 * Paints list rows from one hidden widget, so a delegate can show rows without a widget for each.
 * The texts are set first, for example through LanguageLabels::show(), then layOut() gives the
 * parts their places, and paint() reads those places back to draw each part. paint() depends on
 * that order, because it takes positions and sizes straight from the parts. Layouts are no
 * widgets, so labels in a nested layout still count as direct children of the face.
 */
#include "app/ui/listing/RowFaces.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStyle>

namespace RowFaces {

// The resize comes first because the layout is then given face->rect(). activate() redoes a layout
// that changed texts have made stale, and setGeometry() places the parts even so. A face without a
// layout is only resized.
void layOut(QWidget *face, QSize size)
{
    face->resize(size);
    if (face->layout()) {
        face->layout()->activate();
        face->layout()->setGeometry(face->rect());
    }
}

void paint(QPainter *painter, QWidget *face)
{
    QList<QWidget *> parts = face->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // A face without children, such as a lone label, is painted as its own single part.
    if (parts.isEmpty())
        parts = {face};
    for (QWidget *part : std::as_const(parts)) {
        // Saved and restored per part, so one part's offset, clip and font don't reach the next.
        painter->save();
        // A lone face is already at the painter's origin, so its own position must not be added.
        if (part != face)
            painter->translate(part->pos());
        // A widget paints within its own rectangle; a descender stops at its edge.
        painter->setClipRect(part->rect(), Qt::IntersectClip);
        if (auto *label = qobject_cast<QLabel *>(part)) {
            // The alignment is resolved as left to right whatever the application's direction, so
            // left stays left.
            int flags = int(QStyle::visualAlignment(Qt::LeftToRight, label->alignment())) | Qt::TextForceLeftToRight;
            if (label->wordWrap())
                flags |= Qt::TextWordWrap;
            // drawItemText() draws with the painter's font, so the label's font has to be set
            // here.
            painter->setFont(label->font());
            label->style()->drawItemText(
                painter, label->contentsRect(), flags, label->palette(), true, label->text(), label->foregroundRole());
        } else if (auto *button = qobject_cast<IconButton *>(part)) {
            painter->setRenderHint(QPainter::Antialiasing);
            const int glyph = button->glyphSize();
            // Centres the glyph: a 14 pixel glyph in a button 28 wide starts at (28 - 14) / 2 = 7.
            const QRectF box(
                QPointF((button->width() - glyph) / 2.0, (button->height() - glyph) / 2.0), QSizeF(glyph, glyph));
            SymbolCatalog::paint(*painter, button->symbol(), box,
                button->isEnabled() ? button->color() : BrandPalette::withOpacity(button->color(), 0.4));
        } else if (auto *icon = qobject_cast<SymbolIcon *>(part)) {
            painter->setRenderHint(QPainter::Antialiasing);
            SymbolCatalog::paint(*painter, icon->name(), icon->rect(), icon->color());
        }
        painter->restore();
    }
}

void focusRing(QPainter *painter, const QRectF &button)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.8), 1.5));
    painter->setBrush(Qt::NoBrush);
    // One pixel in on each side leaves room for the pen: half of its 1.5 width reaches outwards,
    // so the stroke ends 0.25 inside the square.
    painter->drawEllipse(button.adjusted(1, 1, -1, -1));
    painter->restore();
}

void LanguageLabels::show(const LocaleCode &locale, const QString &languageName) const
{
    flag->setText(LocaleCode::flag(locale));
    name->setText(languageName);
    code->setText(locale.rawValue);
}

// The labels are made without a parent; the widget that carries the row's layout becomes their
// owner, and the returned struct only points at them.
LanguageLabels addLanguageLabels(QBoxLayout *row, int flagWidth)
{
    LanguageLabels labels;
    labels.flag = KitLabels::make(QString(), TextStyle::title3, BrandPalette::textPrimary);
    labels.flag->setFixedWidth(flagWidth);
    labels.flag->setAlignment(Qt::AlignCenter);
    row->addWidget(labels.flag);
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    labels.name = KitLabels::make(QString(), TextStyle::body, BrandPalette::textPrimary);
    names->addWidget(labels.name);
    labels.code = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    labels.code->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    names->addWidget(labels.code);
    row->addLayout(names, 1);
    return labels;
}

void setUpList(QListView *list)
{
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, the list would get mouse moves only while a button is held, and hovering
    // could not be followed.
    list->setMouseTracking(true);
}

} // namespace RowFaces
