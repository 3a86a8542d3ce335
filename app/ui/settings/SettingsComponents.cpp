/*
 * Builds the rows, cards and scrolling page that settings screens are put together from. Both
 * kinds of row start from one shared frame and add their own status text; a status then goes
 * through setStatus, which turns its two flags into a glyph and a colour and hides the glyph when
 * there is none. Text that must stay short is drawn by a label that wraps at the width it gets and
 * cuts out the middle. Height follows width all the way up, from label to row to page, so a change
 * to one size method has to keep the others in step.
 */
#include "app/ui/settings/SettingsComponents.h"

#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/BrandToggleRow.h"
#include "app/ui/kit/EdgeFade.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

QString SectionStatus::rowSymbol() const
{
    if (attention)
        return QStringLiteral("exclamationmark.triangle.fill");
    if (settled)
        return QStringLiteral("checkmark.seal.fill");
    // The empty name is what setStatus in both rows takes as "no glyph": the icon is hidden and
    // its room goes to the text.
    return {};
}

QColor SectionStatus::rowColor() const
{
    if (attention)
        return BrandPalette::systemOrange;
    if (settled)
        return BrandPalette::systemGreen;
    return BrandPalette::textSecondary;
}

// A status with `attention` alone gives no glyph here and the secondary colour below, so a switch
// row stays neutral until setAttentionShown(true) moves it over to the row variants.
QString SectionStatus::toggleSymbol() const
{
    return settled ? QStringLiteral("checkmark.seal.fill") : QString();
}

QColor SectionStatus::toggleColor() const
{
    return settled ? BrandPalette::systemGreen : BrandPalette::textSecondary;
}

QString symbolName(RowAccessory accessory)
{
    switch (accessory) {
    case RowAccessory::chevron:
        return QStringLiteral("chevron.right");
    case RowAccessory::external:
        return QStringLiteral("arrow.up.right");
    // Leaves the switch for the empty string at the end, on which SettingsRow makes no accessory
    // widget. There is no default label, so a compiler can point out an enumerator added later
    // without a case.
    case RowAccessory::none:
        break;
    }
    return {};
}

namespace {

// Plain text on at most `maxLines` lines; a longer text keeps its beginning and its end.
class MiddleElidedLabel : public QWidget
{
public:
    // A limit of 0 or less counts as 1, so linesFor has at least one line to fill.
    MiddleElidedLabel(int maxLines, QWidget *parent)
        : QWidget(parent)
        , m_maxLines(std::max(1, maxLines))
    {
        setFont(TextStyles::font(TextStyle::caption));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setText(const QString &text)
    {
        m_text = text;
        // The size hint and the height for a width both come from the text, so the layout has to
        // ask again; a repaint alone would leave the old height. The line cache needs no clearing,
        // as linesFor compares the text itself.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Counts the same lines that paintEvent draws at that width. Empty text or a width of 0 has no
    // lines but still claims the height of one: with a line spacing of 15, no lines give 15 and
    // two lines give 30.
    int heightForWidth(int width) const override
    {
        const QFontMetrics metrics(font());
        return metrics.lineSpacing() * int(std::max<qsizetype>(1, linesFor(width).size()));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Asks for the whole text on one line, up to 400 px, so that a long status does not push
        // the row wide: a text of 900 px asks for 400 and takes the rest in height.
        return QSize(std::min(metrics.horizontalAdvance(m_text), 400), metrics.lineSpacing());
    }
    QSize minimumSizeHint() const override { return QSize(20, QFontMetrics(font()).lineSpacing()); }

    // The lines shown at `width`: broken between words (inside one only when it alone is wider
    // than the line), the text cut in the middle between whole words when it needs more than the
    // lines allowed.
    QStringList linesFor(int width) const
    {
        // Returns before the cache is touched, so the lines kept for the last real width survive a
        // query with no width.
        if (width <= 0 || m_text.isEmpty())
            return {};
        // Layout passes and painting ask for the same width again and again, and the cut below
        // lays the text out once for each word it tries, so the result is kept.
        if (width == m_shownWidth && m_text == m_shownText)
            return m_shown;
        m_shownWidth = width;
        m_shownText = m_text;
        m_shown = wrapped(m_text, width);
        if (m_shown.size() <= m_maxLines)
            return m_shown;
        // As many words from the beginning and from the end as the lines hold, one more from
        // each side in turn.
        const QStringList words = m_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Joins the first `head` and the last `tail` words around an ellipsis that stands as a
        // word of its own. For "a b c d e", cut(2, 1) gives "a b … e".
        const auto cut = [&words](qsizetype head, qsizetype tail) {
            return (words.mid(0, head) + QStringList {QString(QChar(0x2026))} + words.mid(words.size() - tail))
                .join(QLatin1Char(' '));
        };
        qsizetype head = 0;
        qsizetype tail = 0;
        // Each pass tries one more word in front and then one more at the back, and the search
        // ends after a pass in which neither fitted. A long word refused on one side does not stop
        // the other side from growing.
        for (bool grew = true; grew;) {
            grew = false;
            for (const bool front : {true, false}) {
                const qsizetype h = head + (front ? 1 : 0);
                const qsizetype t = tail + (front ? 0 : 1);
                // The strict bound leaves at least one word out, or the ellipsis would stand for
                // nothing. Five words with ample room grow as 1+0, 1+1, 2+1, 2+2 and stop there,
                // because a fifth word would make the sum equal to the count.
                if (h + t < words.size() && wrapped(cut(h, t), width).size() <= m_maxLines) {
                    head = h;
                    tail = t;
                    grew = true;
                }
            }
        }
        m_shown = wrapped(cut(head, tail), width).mid(0, m_maxLines);
        return m_shown;
    }

protected:
    // Draws what linesFor gives, so the painted lines agree with the height claimed for this width
    // and with SettingsRow::statusLines. They start at the top, and spare height stays empty below
    // them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        int y = 0;
        for (const QString &line : linesFor(width())) {
            painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop, line);
            y += metrics.lineSpacing();
        }
    }

private:
    // Breaks the text at the width with no limit on the number of lines; linesFor compares the
    // count with what is allowed. The layout uses the widget's own font, the one paintEvent sets,
    // so the breaks measured here fit the drawing. Lines are trimmed because the space at a break
    // belongs to the line before it.
    QStringList wrapped(const QString &text, int width) const
    {
        QTextLayout layout(text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line's end is known once its width is set, and the next createLine() starts from
            // that end, so the width has to be set before the loop asks for another line.
            line.setLineWidth(width);
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    QString m_text;
    QColor m_color = BrandPalette::textSecondary;
    int m_maxLines;
    // The last lines worked out, for the text and width they were worked out for.
    mutable QString m_shownText;
    // No width that gets past the check for 0 or less can equal -1, so the first request works its
    // lines out. The three fields are mutable because const size queries fill them.
    mutable int m_shownWidth = -1;
    mutable QStringList m_shown;
};

// A folder named in a status ("/media/backup") wraps as one word: nothing breaks after a slash
// that the path goes on from.
QString withWholePaths(QString text)
{
    // Walks backwards so that an insertion shifts only characters already visited. Starting at
    // size - 2 keeps at(i + 1) in range, and a text of fewer than two characters skips the loop.
    // "/a/b" gets a joiner after both slashes, "/a/ is" only after the first, since a space may
    // still break the line.
    for (qsizetype i = text.size() - 2; i >= 0; --i) {
        if (text.at(i) == QLatin1Char('/') && !text.at(i + 1).isSpace())
            text.insert(i + 1, QChar(0x2060));
    }
    return text;
}

QVBoxLayout *textColumn(QWidget *parent, const QString &title)
{
    auto *column = new QVBoxLayout();
    column->setSpacing(3);
    column->addWidget(KitLabels::make(title, TextStyle::headline, BrandPalette::textPrimary, std::nullopt, parent));
    return column;
}

// The parts both rows share: the padded row with the icon tile, the text column with the title,
// and the status line's glyph; each row adds its own status text.
struct RowFrame
{
    QHBoxLayout *row;
    QVBoxLayout *column;
    QHBoxLayout *statusRow;
    SymbolIcon *statusIcon;
};

// Sets the row layout on `owner` and places the tile, but leaves `column` and `statusRow` outside
// any layout: the caller has to add both. SettingsRow puts the status line in a widget that it can
// hide, while SettingsToggleRow adds it straight to the column.
RowFrame rowFrame(QWidget *owner, const QString &icon, const QString &title)
{
    RowFrame frame;
    frame.row = new QHBoxLayout(owner);
    frame.row->setContentsMargins(16, 16, 16, 16);
    frame.row->setSpacing(12);
    frame.row->addWidget(new SettingsIconTile(icon, owner), 0, Qt::AlignVCenter);
    frame.column = textColumn(owner, title);
    frame.statusRow = new QHBoxLayout();
    frame.statusRow->setSpacing(4);
    frame.statusIcon = new SymbolIcon(QString(), BrandPalette::textSecondary, 11, owner);
    frame.statusIcon->setObjectName(QStringLiteral("statusIcon"));
    // Aligned to the top so that the glyph stays beside the first line when the status wraps.
    frame.statusRow->addWidget(frame.statusIcon, 0, Qt::AlignTop);
    return frame;
}

QLabel *detailLabel(const QString &detail, QWidget *parent)
{
    QLabel *label = KitLabels::wrapping(detail, TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, parent);
    label->setObjectName(QStringLiteral("detail"));
    label->setContentsMargins(0, 1, 0, 0);
    return label;
}

// The widget the page scrolls. Its wrapping text makes its height follow its width, and the
// scroll area asks that height for the width it has; the minimum it would report otherwise, every
// row at its narrowest, is taller than that and left empty space to scroll into below the rows.
class PageHolder : public QWidget
{
public:
    QSize minimumSizeHint() const override
    {
        // The width of the ordinary minimum is kept; the height alone is dropped, and only while
        // the layout holds something that wraps.
        QSize size = QWidget::minimumSizeHint();
        if (layout() && layout()->hasHeightForWidth())
            size.setHeight(0);
        return size;
    }
};

} // namespace

// --- icon tile --------------------------------------------------------------------------------------

SettingsIconTile::SettingsIconTile(const QString &symbol, QWidget *parent)
    : SettingsIconTile(new SymbolIcon(symbol, Qt::white, 22), parent)
{ }

SettingsIconTile::SettingsIconTile(QWidget *glyph, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(44, 44);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The symbol constructor hands over an icon without a parent, and a caller's own glyph may
    // have another one; from here the tile owns it.
    glyph->setParent(this);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
}

void SettingsIconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each side keeps the whole 1 px outline inside the widget and its centre
    // on pixel centres: the 44 px tile is drawn as a box from 0.5 to 43.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, BrandPalette::brandViolet);
    gradient.setColorAt(1, BrandPalette::brandBlue);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, gradient);
    painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.2), 1));
    painter.drawPath(shape);
}

// --- SettingsRow ----------------------------------------------------------------------------------

SettingsRow::SettingsRow(const QString &icon, const QString &title, std::optional<SectionStatus> status,
    std::optional<QString> detail, RowAccessory accessory, int statusLineLimit, bool hasAction, QWidget *parent)
    : QAbstractButton(parent)
    , m_hasAction(hasAction)
{
    // The title is drawn by a label and the button's own text stays empty, so assistive tools get
    // the row's name from here.
    setAccessibleName(title);
    // Labels inside take their text colour from the window roles (a button role would override it).
    setBackgroundRole(QPalette::Window);
    setCursor(hasAction ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without focus the keyboard cannot press a static row; hitButton and mousePressEvent keep the
    // mouse from doing so.
    setFocusPolicy(hasAction ? Qt::TabFocus : Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const RowFrame frame = rowFrame(this, icon, title);
    QHBoxLayout *row = frame.row;
    QVBoxLayout *column = frame.column;
    QHBoxLayout *statusRow = frame.statusRow;
    m_statusIcon = frame.statusIcon;
    auto *statusText = new MiddleElidedLabel(statusLineLimit, this);
    statusText->setObjectName(QStringLiteral("status"));
    m_statusText = statusText;
    statusRow->addWidget(statusText, 1);
    // The glyph and the text get a widget of their own so that setStatus can hide the line as a
    // whole, which a bare layout does not allow.
    m_content = new QWidget(this);
    m_content->setLayout(statusRow);
    m_content->setContentsMargins(0, 0, 0, 0);
    statusRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);
    if (detail)
        column->addWidget(detailLabel(*detail, this));
    row->addLayout(column, 1);
    row->addSpacing(8);
    const QString glyph = symbolName(accessory);
    if (!glyph.isEmpty()) {
        auto *mark = new SymbolIcon(glyph, BrandPalette::textTertiary, 12, this);
        mark->setObjectName(QStringLiteral("accessory"));
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    // Comes last because it writes to the content widget, the label and the icon made above.
    setStatus(status);
}

// Without a status the line is hidden and statusText() turns empty, since it reads m_status and
// not the label. The cast holds because the constructor puts a MiddleElidedLabel, and nothing
// else, in m_statusText; a change of that widget's class has to be made here and in statusLines
// too.
void SettingsRow::setStatus(const std::optional<SectionStatus> &status)
{
    m_status = status;
    m_content->setVisible(status.has_value());
    auto *label = static_cast<MiddleElidedLabel *>(m_statusText);
    if (!status)
        return;
    label->setText(status->text);
    label->setColor(status->rowColor());
    m_statusIcon->setName(status->rowSymbol());
    m_statusIcon->setColor(status->rowColor());
    m_statusIcon->setVisible(!status->rowSymbol().isEmpty());
}

QString SettingsRow::statusText() const
{
    return m_status ? m_status->text : QString();
}

QStringList SettingsRow::statusLines() const
{
    // Uses the label's present width, so the answer is right once the row has been laid out.
    return static_cast<const MiddleElidedLabel *>(m_statusText)->linesFor(m_statusText->width());
}

QSize SettingsRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize SettingsRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// Only a shown status or detail line wraps; a row of a title alone keeps one height at every
// width. Claiming otherwise lets the layouts above ask its layout, which answers nothing, and the
// row is laid out with no height at all.
bool SettingsRow::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int SettingsRow::heightForWidth(int width) const
{
    // A layout in which nothing wraps answers -1 for a width, so the height of the plain hint
    // stands in.
    return hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
}

void SettingsRow::paintEvent(QPaintEvent *)
{
    // Paints the highlight and no button frame; the title, status and glyphs are child widgets and
    // lie on top of it.
    if (!m_hovering)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), BrandPalette::glassFill);
}

void SettingsRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_hasAction) {
        m_hovering = true;
        update();
    }
}

void SettingsRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    // enterEvent sets the flag for rows with an action alone, so a static row has nothing to undo
    // or repaint here.
    if (m_hovering) {
        m_hovering = false;
        update();
    }
}

// QAbstractButton asks this for mouse presses and releases, so the answer false keeps a static row
// from emitting `clicked` for the mouse.
bool SettingsRow::hitButton(const QPoint &pos) const
{
    return m_hasAction && rect().contains(pos);
}

void SettingsRow::mousePressEvent(QMouseEvent *event)
{
    if (!m_hasAction)
        return event->ignore();
    QAbstractButton::mousePressEvent(event);
}

// --- SettingsToggleRow ----------------------------------------------------------------------------

SettingsToggleRow::SettingsToggleRow(
    const QString &icon, const QString &title, SectionStatus status, std::optional<QString> detail, QWidget *parent)
    : QWidget(parent)
{
    const RowFrame frame = rowFrame(this, icon, title);
    QHBoxLayout *row = frame.row;
    QVBoxLayout *column = frame.column;
    // The column and the status line are kept because pathButton and statusButton add to them
    // after construction.
    m_column = column;
    QHBoxLayout *statusRow = frame.statusRow;
    m_statusRow = statusRow;
    m_statusIcon = frame.statusIcon;
    m_statusText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_statusText->setObjectName(QStringLiteral("status"));
    statusRow->addWidget(m_statusText, 1);
    column->addLayout(statusRow);
    if (detail)
        column->addWidget(detailLabel(*detail, this));
    row->addLayout(column, 1);
    row->addSpacing(8);
    m_switch = new BrandSwitch(this);
    m_switch->setAccessibleName(title);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // A change made through setChecked emits no `clicked`, so moving the switch from code is not
    // passed on as a choice of the user.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { Q_EMIT toggled(on); });
    setStatus(status);
}

void SettingsToggleRow::setStatus(const SectionStatus &status)
{
    m_status = status;
    const QString symbol = m_attentionShown ? status.rowSymbol() : status.toggleSymbol();
    const QColor color = m_attentionShown ? status.rowColor() : status.toggleColor();
    // Only the label gets the joiners. m_status keeps the text as it was given, and statusText()
    // answers from there.
    m_statusText->setText(withWholePaths(status.text));
    KitLabels::setColor(m_statusText, color);
    m_statusIcon->setName(symbol);
    m_statusIcon->setColor(color);
    m_statusIcon->setVisible(!symbol.isEmpty());
}

void SettingsToggleRow::setAttentionShown(bool shown)
{
    m_attentionShown = shown;
    // Puts the kept status through again, so the look changes at once and the call works whether
    // it comes before or after a status.
    setStatus(m_status);
}

// A button is found again by its accessible name, which is the text it was made with. Changing
// that name elsewhere, or asking with a slightly different text, makes a second button. A new one
// starts hidden, and the caller decides when it shows.
QPushButton *SettingsToggleRow::statusButton(const QString &buttonText)
{
    for (QPushButton *button : std::as_const(m_statusButtons)) {
        if (button->accessibleName() == buttonText)
            return button;
    }
    auto *button = new BrandSecondaryButton(buttonText, false, this);
    button->setObjectName(QStringLiteral("statusButton"));
    button->setAccessibleName(buttonText);
    m_statusRow->addSpacing(8);
    m_statusRow->addWidget(button, 0, Qt::AlignVCenter);
    button->hide();
    m_statusButtons.append(button);
    return button;
}

void SettingsToggleRow::setOn(bool on)
{
    // Silences the switch while its state is set, so a refresh from a model cannot come back as a
    // user's change.
    const QSignalBlocker block(m_switch);
    m_switch->setChecked(on);
}

bool SettingsToggleRow::isOn() const
{
    return m_switch->isChecked();
}

QString SettingsToggleRow::statusText() const
{
    return m_status.text;
}

// Builds the line once; later calls return the same button and leave its text alone, whatever
// `buttonText` says. It has to be called before setPath, which does nothing until the line exists.
QPushButton *SettingsToggleRow::pathButton(const QString &buttonText)
{
    if (m_pathButton)
        return m_pathButton;
    m_pathLine = new QWidget(this);
    m_pathLine->setObjectName(QStringLiteral("pathLine"));
    auto *line = new QHBoxLayout(m_pathLine);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(8);
    auto *glyph = new SymbolIcon(QStringLiteral("folder"), BrandPalette::textSecondary, 12, m_pathLine);
    line->addWidget(glyph, 0, Qt::AlignVCenter);
    auto *text = new MiddleElidedLabel(1, m_pathLine);
    text->setObjectName(QStringLiteral("path"));
    text->setColor(BrandPalette::textSecondary);
    m_pathText = text;
    line->addWidget(text, 1, Qt::AlignVCenter);
    m_pathButton = new BrandSecondaryButton(buttonText, false, m_pathLine);
    m_pathButton->setObjectName(QStringLiteral("pathButton"));
    line->addWidget(m_pathButton, 0, Qt::AlignVCenter);
    m_column->addWidget(m_pathLine);
    m_pathLine->hide();
    return m_pathButton;
}

void SettingsToggleRow::setPath(const std::optional<QString> &path)
{
    if (!m_pathLine)
        return;
    static_cast<MiddleElidedLabel *>(m_pathText)->setText(path.value_or(QString()));
    // Carries the whole path, as the label may show it cut. With no path both texts are emptied,
    // so pathText() does not give an old one.
    m_pathText->setToolTip(path.value_or(QString()));
    m_pathLine->setVisible(path.has_value());
}

QString SettingsToggleRow::pathText() const
{
    return m_pathText ? static_cast<MiddleElidedLabel *>(m_pathText)->text() : QString();
}

// --- SettingsPage ---------------------------------------------------------------------------------

SettingsPage::SettingsPage(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = MediaParts::clearScrollArea(this);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The rows wrap to the width they are given, so the content grows in height alone.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(m_scroll);
    // A row cut by the page's edge fades into the sheet while more lies beyond.
    EdgeFade::attachOverBackground(m_scroll);

    auto *holder = new PageHolder();
    holder->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_columnWidget = new QWidget(holder);
    m_columnWidget->setObjectName(QStringLiteral("settingsColumn"));
    m_columnWidget->setMaximumWidth(maxColumnWidth);
    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(16);
    m_column->setAlignment(Qt::AlignTop);
    // The two stretches get room only once the column has reached its maximum: in a page 1000 wide
    // the column takes 720 and 140 is left on each side, while at 500 it takes everything.
    centre->addStretch(0);
    centre->addWidget(m_columnWidget, 1);
    centre->addStretch(0);
    // The scroll area takes over the holder, which was made without a parent. Its layout is in
    // place by now, as it should be before a widget is handed to setWidget.
    m_scroll->setWidget(holder);
}

void SettingsPage::addWidget(QWidget *widget)
{
    m_column->addWidget(widget);
}

// --- SettingsGroup --------------------------------------------------------------------------------

SettingsGroup::SettingsGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *heading = KitLabels::make(title, TextStyle::subheadline, BrandPalette::textSecondary, QFont::DemiBold, this);
    heading->setContentsMargins(4, 0, 0, 0);
    column->addWidget(heading);
    auto *card = new GlassPanel(16, this);
    m_rows = new QVBoxLayout(card);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(card);
}

// The count includes rows alone, so three rows get two dividers, however many plain widgets stand
// between them.
void SettingsGroup::addRow(QWidget *row)
{
    if (m_count++ > 0)
        m_rows->addWidget(MediaParts::divider(row->parentWidget()));
    m_rows->addWidget(row);
}

// Leaves the count as it is: a widget added before the first row does not bring a divider above
// that row.
void SettingsGroup::addPlain(QWidget *widget)
{
    m_rows->addWidget(widget);
}
