/*
 * Builds small pieces of media screens: rules, spacers, icon wells and foldable sections as free
 * functions, plus a search field and a drop target as widgets. The functions hand back plain
 * widgets that the caller places and fills. The two classes report what the user does through
 * signals and leave acting on it to their owner; the search field also relies on its owner to pass
 * the text back through setText.
 */
#include "app/ui/kit/MediaParts.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FoldableTitle.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/IconButton.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace MediaParts {

QWidget *divider(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    // The orientation is the way the line runs: only its thickness is fixed, and its length is
    // left to the layout.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    // HexArgb writes the alpha into the colour; the default name() would drop it and make the line
    // opaque.
    line->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(BrandPalette::hairline.name(QColor::HexArgb)));
    return line;
}

QFrame *frameRule(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.08);"));
    return line;
}

QWidget *spacer(int width, int height, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedSize(width, height);
    return box;
}

void clear(QLayout *layout)
{
    // Taking the first item until none is left avoids indexes that shift. Widgets are deleted at
    // once, not later, so this must not be called from a signal of a widget inside the layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clear(inner);
        // For a nested layout the item is the layout itself, emptied by the call above; for a
        // widget it is only the layout's wrapper around it.
        delete item;
    }
}

QScrollArea *clearScrollArea(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The viewport paints no background of its own. QScrollArea::setWidget turns background
    // filling on for the widget it receives, so a caller who wants that clear too has to turn it
    // off afterwards.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QWidget *symbolWell(const QString &symbol, QWidget *parent)
{
    auto *well = new QWidget(parent);
    well->setFixedSize(24, 24);
    well->setAttribute(Qt::WA_StyledBackground);
    well->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;")
                            .arg(BrandPalette::withOpacity(Qt::white, 0.08).name(QColor::HexArgb)));
    auto *v = new QVBoxLayout(well);
    v->setContentsMargins(0, 0, 0, 0);
    // An empty symbol still gives a well of the full 24 by 24, just with nothing in it.
    if (!symbol.isEmpty())
        v->addWidget(new SymbolIcon(symbol, BrandPalette::textPrimary, 14, well), 0, Qt::AlignCenter);
    return well;
}

FoldableSection foldableSection(
    QWidget *owner, QVBoxLayout *outer, const QString &symbol, const QString &title, const QString &intro)
{
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *label = new QWidget;
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolIcon(symbol, BrandPalette::brandViolet, 16, label));
    row->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary));
    FoldableSection section;
    // Nothing here links the title to the body; the caller gets both in the returned struct and
    // can connect the folding.
    section.title = new FoldableTitle(label, owner);
    header->addWidget(section.title);
    header->addStretch(1);
    // Starts empty for the caller to fill. It has no parent yet and gets one through the layouts,
    // once these belong to a widget.
    section.caption = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary);
    header->addWidget(section.caption);
    outer->addLayout(header);
    section.body = new QFrame(owner);
    section.bodyLayout = new QVBoxLayout(section.body);
    section.bodyLayout->setContentsMargins(0, 0, 0, 0);
    section.bodyLayout->setSpacing(10);
    // The intro is the first row of the body, so it hides together with whatever the caller adds
    // below it.
    section.bodyLayout->addWidget(KitLabels::wrapping(intro, TextStyle::caption, BrandPalette::textSecondary));
    outer->addWidget(section.body);
    return section;
}

} // namespace MediaParts

LanguageSearchField::LanguageSearchField(
    const QString &placeholder, double cornerRadius, QMargins insets, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(insets);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(QStringLiteral("magnifyingglass"), BrandPalette::textSecondary, 14, this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("search"));
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    TextStyles::apply(m_edit, TextStyle::body);
    row->addWidget(m_edit, 1);
    m_clear = new IconButton(QStringLiteral("xmark.circle.fill"), tr("Clear search"), 18, 14, this);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setColor(BrandPalette::textTertiary);
    // Hidden until setText receives a text that is not empty. Typing alone does not show it, so
    // the owner has to answer textEdited by calling setText.
    m_clear->hide();
    row->addWidget(m_clear);
    // QLineEdit sends textEdited for the user's edits but not for setText, so an owner passing the
    // text back causes no loop.
    connect(m_edit, &QLineEdit::textEdited, this, &LanguageSearchField::textEdited);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_edit->clear();
        // QLineEdit::clear does not send textEdited, so the emptied text is reported by hand.
        Q_EMIT textEdited(QString());
    });
}

QString LanguageSearchField::text() const
{
    return m_edit->text();
}

void LanguageSearchField::setText(const QString &text)
{
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle.
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_clear->setVisible(!text.isEmpty());
}

void LanguageSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, BrandPalette::lavenderEdge);
}

DropWell::DropWell(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

void DropWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GlassPanel::paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    if (m_targeted) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half the 2-pixel pen, so the ring's outer side meets the widget's edge without
        // being cut.
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.setPen(QPen(BrandPalette::brandViolet, 2));
        painter.drawPath(path);
    }
}

void DropWell::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without URLs is left unaccepted, so neither the highlight nor a drop follows from it.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setTargeted(true);
    }
}

void DropWell::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void DropWell::dropEvent(QDropEvent *event)
{
    // A drop arrives in place of a leave event, so the highlight has to be ended here as well, and
    // listeners hear of that before they get the URLs.
    setTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    Q_EMIT dropped(urls);
}

void DropWell::setTargeted(bool targeted)
{
    // The signal goes out on a real change only: a drag that enters and leaves gives one true and
    // one false.
    if (targeted == m_targeted)
        return;
    m_targeted = targeted;
    update();
    Q_EMIT dropTargetedChanged(targeted);
}
