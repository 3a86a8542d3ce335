/*
 * Builds the small widgets the setup card is put together from. Most functions make a holder under
 * the given parent, lay it out with row or column and return it, so Qt's parent ownership deletes
 * it along with the parent. middleElided returns its label directly, a type that shortens its text
 * again whenever its width changes.
 */
#include "app/ui/git/GitSetupCardParts.h"

#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace GitSetupCardParts {

namespace {

// Keeps the whole text in m_full and hands QLabel only a shortened copy, made anew when the text
// is set and at each resize. The tooltip shows the whole text.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        refit();
    }
    // A small fixed minimum lets a layout squeeze the label; QLabel's own would follow the text on
    // show and hold the width open.
    QSize minimumSizeHint() const override { return {24, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        // Measured on the full text: measured on the shortened one, a label once squeezed would
        // not ask for its room back.
        return {fontMetrics().horizontalAdvance(m_full) + 2, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }

private:
    void refit() { QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, width()))); }
    QString m_full;
};

} // namespace

// The start text is set before the signal is connected, so filling the field does not call
// `edited`. The callback must not be empty, as calling an empty std::function throws. For the key
// "alias" the object name is "field:alias", and a search has to include that prefix.
QWidget *field(const QString &key, const QString &caption, const QString &text, const QString &placeholder,
    std::function<void(const QString &)> edited, QWidget *parent, bool secret, bool paste)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("field:") + key);
    auto *layout = column(holder, 4);
    layout->addWidget(KitLabels::make(caption, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, holder));
    BrandInputField::Options options;
    options.secret = secret;
    options.paste = paste;
    auto *input = new BrandInputField(placeholder, options, holder);
    input->setText(text);
    QObject::connect(input, &BrandInputField::textEdited, holder, [edited](const QString &value) { edited(value); });
    layout->addWidget(input);
    return holder;
}

QWidget *line(const QString &symbol, const QColor &color, const QString &text, TextStyle style, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = row(holder, 6);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    layout->addWidget(new SymbolIcon(symbol, color, 13, holder), 0, Qt::AlignTop);
    layout->addWidget(KitLabels::wrapping(text, style, color, std::nullopt, holder), 1);
    return holder;
}

QLabel *middleElided(
    const QString &text, TextStyle style, const QColor &color, QWidget *parent, std::optional<QFont::Weight> weight)
{
    auto *label = new ElidedLabel(parent);
    KitLabels::setUp(label, style, color, weight);
    label->setFullText(text);
    // Ignored lets the layout choose the width whatever the text's length, and the label shortens
    // to fit.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

QWidget *busyLine(const QString &text, TextStyle style, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = row(holder, 8);
    layout->addWidget(new Spinner(12, holder));
    layout->addWidget(KitLabels::make(text, style, BrandPalette::textSecondary, std::nullopt, holder), 1);
    return holder;
}

QWidget *leading(QWidget *widget, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = row(holder, 8);
    layout->addWidget(widget);
    // The stretch takes the spare width, which would otherwise widen the widget.
    layout->addStretch();
    return holder;
}

// Giving the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet.
QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace GitSetupCardParts
