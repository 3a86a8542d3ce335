/*
 * Edits a listing's four URLs and previews the legal footer made from them. ListingURLsWidget
 * keeps its listing behind a binding: an edit copies the listing out, changes one URL through
 * write(), puts the listing back, and then sync() reloads the rows and the footer from the
 * binding. Rows are looked up by the enum value of their kind, so they must all be built, in enum
 * order, before the first sync().
 */
#include "app/ui/listing/ListingURLs.h"

#include "app/model/ListingLegalFooter.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ListingURLs {

namespace {
// Sets the order of the rows on screen and in m_rows. It must match the order of the Kind enum,
// because row() uses the enum value as an index; a kind listed elsewhere would load its URL into
// another kind's field.
const Kind allKinds[] = {Kind::support, Kind::marketing, Kind::privacy, Kind::terms};
}

QString label(Kind kind)
{
    switch (kind) {
    case Kind::support:
        return QStringLiteral("Support URL");
    case Kind::marketing:
        return QStringLiteral("Marketing URL");
    case Kind::privacy:
        return QStringLiteral("Privacy Policy URL");
    case Kind::terms:
        return QStringLiteral("Terms of Use URL");
    }
    return {};
}

// In this widget the result only adds the red star; write() takes an empty text for a required
// kind too.
bool required(Kind kind)
{
    return kind != Kind::marketing;
}

QString read(const Listing &listing, Kind kind)
{
    switch (kind) {
    case Kind::support:
        return listing.supportURL;
    case Kind::marketing:
        return listing.marketingURL;
    case Kind::privacy:
        return listing.privacyURL;
    case Kind::terms:
        // An absent terms URL reads as empty text, so its field is simply blank.
        return listing.termsURL.value_or(QString());
    }
    return {};
}

void write(Listing &listing, Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::support:
        listing.supportURL = text;
        break;
    case Kind::marketing:
        listing.marketingURL = text;
        break;
    case Kind::privacy:
        listing.privacyURL = text;
        break;
    case Kind::terms:
        // Only a text of length zero becomes absent: "" stores nullopt, while a single space is
        // kept as a value. read() turns nullopt back into "", so the field shows the same text
        // after the round trip.
        listing.termsURL = text.isEmpty() ? std::nullopt : std::optional(text);
        break;
    }
}

} // namespace ListingURLs

URLFieldRow::URLFieldRow(const QString &label, bool required, QWidget *parent)
    : QWidget(parent)
    , m_field(new BrandInputField(QStringLiteral("https://"), {}, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new QHBoxLayout;
    title->setSpacing(2);
    title->addWidget(KitLabels::make(label, TextStyle::callout, BrandPalette::textPrimary, QFont::Bold, this));
    if (required)
        title->addWidget(KitLabels::make(QStringLiteral("*"), TextStyle::callout, BrandPalette::systemRed, QFont::Bold, this));
    title->addStretch(1);
    column->addLayout(title);
    // The visible title is a separate label, so the line edit is given the name itself for
    // assistive tools, without the star.
    m_field->lineEdit()->setAccessibleName(label);
    column->addWidget(m_field);
    connect(m_field, &BrandInputField::textEdited, this, &URLFieldRow::textEdited);
}

void URLFieldRow::setText(const QString &text)
{
    m_field->setText(text);
}

LegalFooterPreview::LegalFooterPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("legalFooterPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    auto *label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new SymbolIcon(QStringLiteral("text.append"), BrandPalette::textSecondary, 12, this));
    label->addWidget(KitLabels::make(QStringLiteral("Added to the end of every description when you publish"),
        TextStyle::caption, BrandPalette::textSecondary, QFont::Bold, this));
    label->addStretch(1);
    column->addLayout(label);
    m_text = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_text->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_text);
    // Hidden explicitly, so showing the parent does not bring up an empty preview before the first
    // text arrives.
    setVisible(false);
}

// Takes arguments and so hides QWidget::show() for callers of this class; visibility follows the
// text through setVisible().
void LegalFooterPreview::show(const Listing &listing, const LocaleCode &locale)
{
    const QString footer = ListingLegalFooter::text(listing, locale);
    m_text->setText(footer);
    setVisible(!footer.isEmpty());
}

QString LegalFooterPreview::footerText() const
{
    return m_text->text();
}

ListingURLsWidget::ListingURLsWidget(ListingBinding listing, LocaleCode locale, QWidget *parent)
    : QWidget(parent)
    , m_listing(std::move(listing))
    , m_locale(std::move(locale))
    , m_footer(new LegalFooterPreview(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const auto kind : ListingURLs::allKinds) {
        auto *row = new URLFieldRow(ListingURLs::label(kind), ListingURLs::required(kind), this);
        connect(row, &URLFieldRow::textEdited, this, [this, kind](const QString &text) {
            // Starts from a fresh copy on each edit, so changes made elsewhere to the listing's
            // other fields are not overwritten with old values.
            Listing edited = m_listing.get();
            ListingURLs::write(edited, kind, text);
            m_listing.set(edited);
            // Sets the text of the edited row as well, so this relies on setText() not raising
            // textEdited; otherwise the handler would call itself again.
            sync();
        });
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addWidget(m_footer);
    sync();
}

URLFieldRow *ListingURLsWidget::row(ListingURLs::Kind kind) const
{
    // Kind::terms is 3 and finds the fourth row. value() gives a null pointer, not a failed
    // assertion, when the index has no row.
    return m_rows.value(static_cast<int>(kind));
}

void ListingURLsWidget::sync()
{
    const Listing listing = m_listing.get();
    for (const auto kind : ListingURLs::allKinds)
        row(kind)->setText(ListingURLs::read(listing, kind));
    m_footer->show(listing, m_locale);
}
