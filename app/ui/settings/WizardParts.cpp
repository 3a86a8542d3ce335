#include "app/ui/settings/WizardParts.h"

#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace WizardKeyText {

bool hasPKCS8Markers(const QString &text)
{
    return text.contains(QLatin1String("-----BEGIN PRIVATE KEY-----"))
        && text.contains(QLatin1String("-----END PRIVATE KEY-----"));
}

bool isUuid(const QString &text)
{
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return uuid.match(text).hasMatch();
}

} // namespace WizardKeyText

// --- CapsuleButton ----------------------------------------------------------------------------------

CapsuleButton::CapsuleButton(const QString &text, const QString &symbol, bool compact, bool symbolTrailing, QWidget *parent)
    : QPushButton(text, parent)
    , m_symbol(symbol)
    , m_compact(compact)
    , m_trailing(symbolTrailing)
{
    setFont(TextStyles::font(compact ? TextStyle::caption : TextStyle::callout, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QMargins CapsuleButton::padding() const
{
    return m_compact ? QMargins(10, 5, 10, 5) : QMargins(14, 8, 14, 8);
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int glyph = metrics.height();
    const QMargins pad = padding();
    return QSize(pad.left() + glyph + 6 + metrics.horizontalAdvance(text()) + pad.right(),
        pad.top() + metrics.height() + pad.bottom());
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    const double fill = !isEnabled() ? 0.08 : (isDown() ? 0.28 : (underMouse() ? 0.22 : 0.16));
    painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.5), 1));
    painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, fill));
    painter.drawRoundedRect(box, radius, radius);

    const QFontMetrics metrics(font());
    const QMargins pad = padding();
    const int glyph = metrics.height();
    const int textWidth = metrics.horizontalAdvance(text());
    const QColor ink = hasFocus() ? BrandPalette::textPrimary : BrandPalette::withOpacity(Qt::white, 0.92);
    const int x = pad.left();
    const int y = (height() - glyph) / 2;
    const QRect glyphRect = m_trailing ? QRect(x + textWidth + 6, y, glyph, glyph) : QRect(x, y, glyph, glyph);
    const QRect textRect = m_trailing ? QRect(x, 0, textWidth, height()) : QRect(x + glyph + 6, 0, textWidth, height());
    SymbolCatalog::paint(painter, m_symbol, QRectF(glyphRect).adjusted(1, 1, -1, -1), BrandPalette::brandViolet);
    painter.setPen(ink);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
}

// --- InstructionRow -------------------------------------------------------------------------------

namespace {

class NumberBadge : public QWidget
{
public:
    NumberBadge(int number, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.4), 1));
        painter.setBrush(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(BrandPalette::brandViolet);
        painter.setFont(TextStyles::font(TextStyle::caption, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

} // namespace

InstructionRow::InstructionRow(int number, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new NumberBadge(number, this), 0, Qt::AlignTop);
    QLabel *label = KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, this);
    label->setObjectName(QStringLiteral("instruction"));
    layout->addWidget(label, 1);
}

// --- WizardFieldLabel -----------------------------------------------------------------------------

WizardFieldLabel::WizardFieldLabel(const QString &caption, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(KitLabels::make(caption, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, this));
    m_check = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen, 12, this);
    m_check->setObjectName(QStringLiteral("done"));
    m_check->hide();
    layout->addWidget(m_check);
    layout->addStretch(1);
}

void WizardFieldLabel::setDone(bool done)
{
    m_check->setVisible(done);
}

bool WizardFieldLabel::isDone() const
{
    return !m_check->isHidden();
}

namespace WizardParts {

CapsuleButton *linkPill(const QString &title, const QUrl &url, bool compact, QWidget *parent)
{
    auto *pill = new CapsuleButton(title, QStringLiteral("arrow.up.right.square"), compact, true, parent);
    pill->setToolTip(url.toString());
    pill->setAccessibleName(title);
    QObject::connect(pill, &QPushButton::clicked, pill, [url] { UrlOpener::open(url); });
    return pill;
}

QPushButton *capsuleButton(const QString &text, const QString &symbol, bool compact, QWidget *parent)
{
    return new CapsuleButton(text, symbol, compact, false, parent);
}

} // namespace WizardParts
