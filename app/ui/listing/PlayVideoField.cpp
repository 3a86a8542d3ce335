/*
 * Edits one language's video link inside a listing and tells how the link stands. `PlayVideoField`
 * holds the language and works on whatever listing it is handed; the widget keeps the binding to
 * the listing. Typing runs a full circle: the listing is fetched, changed and stored, then `sync`
 * reads it back and refreshes the input, the Open button and the status row. Both the status and
 * the Open button rest on `PlayVerifier::checkVideoLink`, so they agree on what a valid link is.
 */
#include "app/ui/listing/PlayVideoField.h"

#include "app/play/PlayVerifier.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

QString PlayVideoField::placeholder()
{
    return QStringLiteral("https://www.youtube.com/watch?v=…");
}

// A language without an entry gives the same empty string as a listing without any links.
QString PlayVideoField::link(const Listing &listing) const
{
    return listing.playVideoURL ? listing.playVideoURL->value(m_locale) : QString();
}

// Clearing the text removes the language's entry, so no empty link is stored. The map itself is
// set even when its last entry goes: the listing then holds an empty map, not an absent one. Text
// is stored as typed, with outer spaces.
void PlayVideoField::write(Listing &listing, const QString &text) const
{
    LocaleTexts map = listing.playVideoURL.value_or(LocaleTexts());
    if (text.isEmpty())
        map.remove(m_locale);
    else
        map.insert(m_locale, text);
    listing.playVideoURL = map;
}

PlayVideoField::Status PlayVideoField::status(const Listing &listing) const
{
    const QString entered = link(listing);
    const auto check = PlayVerifier::checkVideoLink(entered);
    switch (check.kind()) {
    case PlayVerifier::VideoLinkCheck::Kind::valid:
        // For a valid link the check's text is the form to be sent. Comparing it with the trimmed
        // entry keeps mere outer spaces from being announced as a rewrite.
        if (check.text() == entered.trimmed())
            return {Status::Kind::ready, QStringLiteral("Ready for the Play Store")};
        return {Status::Kind::ready, QStringLiteral("Will be sent as ") + check.text()};
    // Here the check's text is the explanation shown to the user, not a link.
    case PlayVerifier::VideoLinkCheck::Kind::invalid:
        return {Status::Kind::problem, check.text()};
    case PlayVerifier::VideoLinkCheck::Kind::empty:
        break;
    }
    // Reached only when this language has no link of its own. The default language has nothing to
    // fall back on, and neither does a listing without links.
    const QString fallback = m_locale == m_defaultLocale || !listing.playVideoURL
        ? QString()
        : listing.playVideoURL->value(m_defaultLocale);
    if (fallback.isEmpty())
        return {};
    return {Status::Kind::fallback, QStringLiteral("Empty, so the ") + LocalizedFieldRow::languageName(m_defaultLocale)
            + QStringLiteral(" video is used.")};
}

// Opens the form that would be sent, not the typed one, so the user checks the very video the
// store gets. An empty, rejected or unparsable link gives nothing, which also hides the Open
// button.
std::optional<QUrl> PlayVideoField::openableLink(const Listing &listing) const
{
    const auto check = PlayVerifier::checkVideoLink(link(listing));
    if (check.kind() != PlayVerifier::VideoLinkCheck::Kind::valid)
        return std::nullopt;
    const QUrl url(check.text(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

PlayVideoFieldWidget::PlayVideoFieldWidget(PlayVideoField field, ListingBinding listing, QWidget *parent)
    : QWidget(parent)
    , m_field(std::move(field))
    , m_listing(std::move(listing))
{
    setObjectName(QStringLiteral("playVideoField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *input = new QHBoxLayout;
    input->setSpacing(8);
    m_input = new BrandInputField(PlayVideoField::placeholder(), {false, true, false}, this);
    m_input->lineEdit()->setAccessibleName(QStringLiteral("Preview Video"));
    input->addWidget(m_input, 1);
    auto *open = new BrandSecondaryButton(QStringLiteral("Open"), false, this);
    open->setSymbol(QStringLiteral("arrow.up.right.square"));
    open->setToolTip(QStringLiteral("Open the video on YouTube to check it plays."));
    open->setObjectName(QStringLiteral("openVideo"));
    m_open = open;
    input->addWidget(m_open);
    column->addLayout(input);
    m_statusRow = new QWidget(this);
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(6);
    m_statusIcon = new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, 12, m_statusRow);
    status->addWidget(m_statusIcon, 0, Qt::AlignTop);
    m_status = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_statusRow);
    m_status->setObjectName(QStringLiteral("videoStatus"));
    status->addWidget(m_status, 1);
    column->addWidget(m_statusRow);
    column->addWidget(KitLabels::wrapping(QStringLiteral("Optional. One YouTube video per language, public or unlisted, "
                                                         "with ads turned off, embedding allowed and no age restriction. "
                                                         "Landscape works best. It is uploaded with Listing copy."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this));

    connect(m_input, &BrandInputField::textEdited, this, [this](const QString &text) {
        // Fetched anew for each edit, so changes made to other parts of the listing since the last
        // keystroke are kept.
        Listing edited = m_listing.get();
        m_field.write(edited, text);
        m_listing.set(edited);
        // Must follow the store, since it reads the listing back through the binding.
        sync();
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The link is worked out at the click, from the listing as it is then, not as it was at
        // the last `sync`.
        if (const auto url = m_field.openableLink(m_listing.get()))
            UrlOpener::open(*url);
    });
    sync();
}

void PlayVideoFieldWidget::sync()
{
    // One copy serves the whole refresh, so the input, the button and the status describe the same
    // listing.
    const Listing listing = m_listing.get();
    m_input->setText(m_field.link(listing));
    m_open->setVisible(m_field.openableLink(listing).has_value());
    const auto status = m_field.status(listing);
    using Kind = PlayVideoField::Status::Kind;
    m_statusRow->setVisible(status.kind != Kind::none);
    m_status->setText(status.text);
    // The fallback note keeps its row but goes without an icon, being neither a success nor a
    // problem.
    m_statusIcon->setVisible(status.kind == Kind::ready || status.kind == Kind::problem);
    if (status.kind == Kind::ready) {
        m_statusIcon->setName(QStringLiteral("checkmark.seal.fill"));
        m_statusIcon->setColor(BrandPalette::systemGreen);
        KitLabels::setColor(m_status, BrandPalette::systemGreen);
    } else if (status.kind == Kind::problem) {
        m_statusIcon->setName(QStringLiteral("exclamationmark.triangle.fill"));
        m_statusIcon->setColor(BrandPalette::systemOrange);
        KitLabels::setColor(m_status, BrandPalette::systemOrange);
    } else {
        // The label is reused, so the green or orange of an earlier status has to be taken back.
        // The icon needs no reset, as it is hidden in this branch.
        KitLabels::setColor(m_status, BrandPalette::textSecondary);
    }
}
