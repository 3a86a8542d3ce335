/*
 * Turns one listing text, picked by field, store family and language, into what a row shows, and
 * applies the row's edits and chip presses to the listing. The value class keeps only its settings
 * and takes the listing as an argument, so its answers follow the listing passed in. The widget
 * holds no listing either: each change reads a copy through the binding, alters it, writes it back
 * and then calls sync(), which redraws the row from a fresh read. A chip press that would discard
 * text goes through an alert first, and the change is then made on the listing as it stands when
 * the user answers.
 */
#include "app/ui/parts/LocalizedFieldRow.h"

#include "app/ui/kit/BrandInputField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/DictatableField.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/LinkChip.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

QString LocalizedFieldRow::Counter::text() const
{
    return QString::number(count) + QStringLiteral(" / ") + QString::number(limit);
}

// A value outside the listed cases gives an empty title. The lower-case form used inside sentences
// is derived from these strings, so a new wording here also changes the chip help and the alerts.
QString LocalizedFieldRow::title(Listing::Field field)
{
    switch (field) {
    case Listing::Field::name:
        return QStringLiteral("Name");
    case Listing::Field::subtitle:
        return QStringLiteral("Subtitle");
    case Listing::Field::shortDescription:
        return QStringLiteral("Short Description");
    case Listing::Field::fullDescription:
        return QStringLiteral("Description");
    case Listing::Field::keywords:
        return QStringLiteral("Keywords");
    case Listing::Field::promotionalText:
        return QStringLiteral("Promotional Text");
    }
    return {};
}

QString LocalizedFieldRow::languageName(const LocaleCode &code)
{
    const QString name = LocaleCode::displayName(code);
    return name.isEmpty() ? code.rawValue : name;
}

int LocalizedFieldRow::characterCount(const QString &text)
{
    // Counts the steps between grapheme boundaries, so a letter with a combining accent is 1
    // although it takes two UTF-16 units. The finder starts at 0 and returns -1 past the end,
    // which ends the loop; an empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

LocaleTexts LocalizedFieldRow::texts(const Listing &listing) const
{
    return listing.texts(m_settings.field, m_settings.family);
}

QString LocalizedFieldRow::text(const Listing &listing) const
{
    // A language without an entry reads as an empty text, the same as one whose entry is empty;
    // fallbackNote() is where the two differ.
    return texts(listing).value(m_settings.locale);
}

void LocalizedFieldRow::write(Listing &listing, const QString &text) const
{
    // Works on a copy of the whole language map, because setTexts() takes all languages of the
    // field at once; the other languages are passed back unchanged.
    LocaleTexts edited = texts(listing);
    // An emptied field loses its entry instead of keeping an empty one: fallbackNote() tests for
    // the entry, so a stored empty text would hide the note that the default language will be
    // used.
    if (text.isEmpty())
        edited.remove(m_settings.locale);
    else
        edited.insert(m_settings.locale, text);
    // Must be read before setTexts(): trackWrittenFrom() is given the shared texts from before the
    // edit, and afterwards they may already hold the new text.
    const LocaleTexts sharedBefore = listing.sharedTexts(m_settings.field);
    listing.setTexts(edited, m_settings.field, m_settings.family);
    if (m_settings.followsDefaultLanguage)
        listing.trackWrittenFrom(m_settings.field, sharedBefore, m_settings.defaultLocale);
}

// With no separatedFields set at all, every field counts as shared between the stores.
bool LocalizedFieldRow::isSeparated(const Listing &listing) const
{
    return listing.separatedFields && listing.separatedFields->contains(rawValue(m_settings.field));
}

// The key joins field and language, so unlinking the German subtitle leaves the German name
// linked. Without a set, all languages count as linked.
bool LocalizedFieldRow::isUnlinked(const Listing &listing) const
{
    return listing.unlinkedLanguages
        && listing.unlinkedLanguages->contains(Listing::separatedKey(m_settings.field, m_settings.locale));
}

// The default language has nothing to link to. A Play Store row also loses the link once its field
// is separated, while an App Store row keeps it. This can change while the row is open, so the
// widget asks again in every sync().
bool LocalizedFieldRow::showsLanguageLink(const Listing &listing) const
{
    return m_settings.locale != m_settings.defaultLocale && m_settings.followsDefaultLanguage
        && (m_settings.family == PlatformFamily::apple || !isSeparated(listing));
}

// Only the name and the full description can be shared between the stores; other fields get no
// store chip even when the project publishes to both.
bool LocalizedFieldRow::showsStoreLink() const
{
    return m_settings.bothStores
        && (m_settings.field == Listing::Field::name || m_settings.field == Listing::Field::fullDescription);
}

// Appears exactly when the language link does, so the chip and the sentence explaining it come and
// go together.
std::optional<QString> LocalizedFieldRow::linkNote(const Listing &listing) const
{
    if (!showsLanguageLink(listing))
        return std::nullopt;
    if (isUnlinked(listing))
        return QStringLiteral("Not linked. Publishing never translates this, so you keep it up to date yourself.");
    return QStringLiteral("Linked to ") + languageName(m_settings.defaultLocale)
        + QStringLiteral(". When that text changes, publishing translates this again.");
}

// Needs three things: a language other than the default, no entry for it, and a default text that
// isn't empty. With English as default, an untouched German field shows the note only once the
// English text has been written.
std::optional<QString> LocalizedFieldRow::fallbackNote(const Listing &listing) const
{
    const LocaleTexts all = texts(listing);
    if (m_settings.locale == m_settings.defaultLocale || all.contains(m_settings.locale)
        || all.value(m_settings.defaultLocale).isEmpty())
        return std::nullopt;
    return fallbackText();
}

// Kept apart from fallbackNote() so the widget can measure the sentence before it has to be shown.
QString LocalizedFieldRow::fallbackText() const
{
    return QStringLiteral("Empty — will fall back to ") + languageName(m_settings.defaultLocale)
        + QStringLiteral(" at upload.");
}

std::optional<LocalizedFieldRow::Counter> LocalizedFieldRow::counter(const Listing &listing) const
{
    // The limit is looked up for this field, store and language together with the listing, so it
    // can shift as the listing changes. A field without a limit gets no counter.
    const auto limit = effectiveLimit(m_settings.field, m_settings.family, m_settings.locale, listing);
    if (!limit)
        return std::nullopt;
    return Counter {characterCount(text(listing)), *limit};
}

std::optional<QString> LocalizedFieldRow::footerNote(const Listing &listing) const
{
    const auto limit = effectiveLimit(m_settings.field, m_settings.family, m_settings.locale, listing);
    return limit ? footerNote(m_settings.field, *limit) : std::nullopt;
}

std::optional<QString> LocalizedFieldRow::footerNote(Listing::Field field, int limit)
{
    // A limit of 3800 makes the sentence say 200 of the store's 4000 characters are taken; at 4000
    // or more nothing is taken and there is no note.
    constexpr int storeLimit = 4000;
    if (field != Listing::Field::fullDescription || limit >= storeLimit)
        return std::nullopt;
    return QStringLiteral("The legal footer with your links is added at upload and takes the other %1 of the store's %2 "
                          "characters.")
        .arg(storeLimit - limit)
        .arg(storeLimit);
}

LocalizedFieldRow::Chip LocalizedFieldRow::storeChip(const Listing &listing) const
{
    const QString lower = lowerTitle(m_settings.field);
    if (isSeparated(listing))
        return {QStringLiteral("Separate"),
            QStringLiteral("App Store and Play Store keep separate ") + lower
                + QStringLiteral(". Click to link them back into one shared text."),
            true};
    // "Shared", not "Linked": the language chip beside it says "Linked" of another link.
    return {QStringLiteral("Shared"),
        QStringLiteral("App Store and Play Store share this ") + lower
            + QStringLiteral(". Click to give each store its own copy."),
        false};
}

// Highlighting marks the state that departs from the default, here a language cut off from the
// default one, just as storeChip() highlights separate texts.
LocalizedFieldRow::Chip LocalizedFieldRow::languageChip(const Listing &listing) const
{
    const QString language = languageName(m_settings.locale);
    if (isUnlinked(listing))
        return {QStringLiteral("Not linked"),
            QStringLiteral("Click to link ") + language + QStringLiteral(" to ") + languageName(m_settings.defaultLocale)
                + QStringLiteral(" again."),
            true};
    return {QStringLiteral("Linked"),
        QStringLiteral("Click to keep your own ") + lowerTitle(m_settings.field) + QStringLiteral(" for ") + language
            + QStringLiteral("."),
        false};
}

// Separating happens at once because it is undone by a second press. Linking back throws away the
// Play Store copy, so it asks first unless that copy is empty.
std::optional<LocalizedFieldRow::Confirmation> LocalizedFieldRow::pressStoreChip(Listing &listing) const
{
    const Listing::Field field = m_settings.field;
    if (!isSeparated(listing)) {
        listing.setSeparated(field, true);
        return std::nullopt;
    }
    const LocaleTexts play = listing.texts(field, PlatformFamily::google);
    // Looks at every language, not just this row's: linking applies to the whole field, so a Play
    // text in French alone is enough to ask while the user edits German.
    const bool wouldLose = std::any_of(play.cbegin(), play.cend(), [](const QString &text) { return !text.isEmpty(); });
    if (!wouldLose) {
        listing.setSeparated(field, false);
        return std::nullopt;
    }
    const QString lower = lowerTitle(field);
    Alert alert {QStringLiteral("Link ") + title(field) + QStringLiteral(" again?"),
        QStringLiteral("Both stores will share the App Store ") + lower
            + QStringLiteral(". The separate Play Store text you wrote will be discarded."),
        {{QStringLiteral("Link & Discard Play Text"), Alert::Button::Role::destructive},
            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
    // The listing is left untouched on this path. The change captures the field by value and takes
    // its target later, so it needs neither this row nor the listing passed in here.
    return Confirmation {alert, [field](Listing &target) { target.setSeparated(field, false); }};
}

// Unlinking keeps the text and happens at once. Linking again removes the language's own text, so
// it is confirmed unless there is none.
std::optional<LocalizedFieldRow::Confirmation> LocalizedFieldRow::pressLanguageChip(Listing &listing) const
{
    const Listing::Field field = m_settings.field;
    const LocaleCode locale = m_settings.locale;
    if (!isUnlinked(listing)) {
        listing.setLanguageLinked(field, locale, false);
        return std::nullopt;
    }
    // Tests the shared text, not the one of the row's store family, since the link concerns the
    // shared text.
    if (listing.sharedTexts(field).value(locale).isEmpty()) {
        listing.setLanguageLinked(field, locale, true);
        return std::nullopt;
    }
    const QString defaultName = languageName(m_settings.defaultLocale);
    Alert alert {QStringLiteral("Link to ") + defaultName + QStringLiteral(" again?"),
        QStringLiteral("The ") + lowerTitle(field) + QStringLiteral(" written for ") + languageName(locale)
            + QStringLiteral(" is removed, and the next upload translates it from ") + defaultName + QStringLiteral("."),
        {{QStringLiteral("Link & Remove This Text"), Alert::Button::Role::destructive},
            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
    return Confirmation {alert, [field, locale](Listing &target) { target.setLanguageLinked(field, locale, true); }};
}

// Builds the parts that the settings call for; texts, colours and most visibility are left to
// sync(). Either m_multi or m_single is set, never both, and the chip pointers stay null when
// their link can't apply.
LocalizedFieldRowWidget::LocalizedFieldRowWidget(LocalizedFieldRow row, ListingBinding listing, QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_listing(std::move(listing))
{
    const auto &settings = m_row.settings();
    setObjectName(QStringLiteral("fieldRow-") + rawValue(settings.field));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(KitLabels::make(LocalizedFieldRow::title(settings.field), TextStyle::callout,
        BrandPalette::textPrimary, QFont::Bold, this));
    if (m_row.showsStoreLink()) {
        m_storeChip = new LinkChip(this);
        m_storeChip->setObjectName(QStringLiteral("storeLinkChip"));
        connect(m_storeChip, &QAbstractButton::clicked, this, [this] {
            Listing edited = m_listing.get();
            const auto confirmation = m_row.pressStoreChip(edited);
            // A returned confirmation means nothing has changed yet, so the copy is dropped here
            // and confirm() writes later. Without one the copy holds the change and must be stored
            // before confirm() redraws from the binding.
            if (!confirmation)
                m_listing.set(edited);
            confirm(confirmation);
        });
        titleRow->addWidget(m_storeChip);
    }
    // Checks only the part of showsLanguageLink() that is fixed by the settings. The chip is
    // created even when separate stores hide it now, because a press on the store chip may bring
    // it back.
    if (settings.followsDefaultLanguage && settings.locale != settings.defaultLocale) {
        m_languageChip = new LinkChip(this);
        m_languageChip->setObjectName(QStringLiteral("languageLinkChip"));
        connect(m_languageChip, &QAbstractButton::clicked, this, [this] {
            Listing edited = m_listing.get();
            const auto confirmation = m_row.pressLanguageChip(edited);
            if (!confirmation)
                m_listing.set(edited);
            confirm(confirmation);
        });
        titleRow->addWidget(m_languageChip);
    }
    titleRow->addStretch(1);
    m_counter = KitLabels::make(QString(), TextStyle::caption2, BrandPalette::textSecondary);
    m_counter->setFont(TextStyles::font(TextStyle::caption2, std::nullopt, true));
    m_counter->setObjectName(QStringLiteral("counter"));
    titleRow->addWidget(m_counter);
    column->addLayout(titleRow);

    if (settings.multiline) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setObjectName(QStringLiteral("editor"));
        // Store copy: Tab moves on to the next field and never types into the text.
        m_multi->setTabChangesFocus(true);
        m_multi->setAccessibleName(LocalizedFieldRow::title(settings.field));
        TextStyles::apply(m_multi, TextStyle::body);
        // At least 30 pixels, so the default minHeight of 0 still gives a usable editor.
        m_multi->setFixedHeight(std::max(settings.minHeight, 30));
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            // This signal also fires for changes that leave the plain text alone, such as
            // formatting; comparing with the listing keeps those from being written as edits.
            if (m_multi->toPlainText() != m_row.text(m_listing.get()))
                edited(m_multi->toPlainText());
        });
        QWidget *editor = m_multi;
        GlassEditor::clearBackground(m_multi);
        if (settings.dictation) {
            // Dictated text goes in through setPlainText() with signals on, so it reaches edited()
            // by the same textChanged path as typing.
            editor = new DictatableField(m_multi,
                {[this] { return m_multi->toPlainText(); }, [this](const QString &value) { m_multi->setPlainText(value); }},
                settings.locale.rawValue, DictationPlacement::over(Qt::AlignBottom | Qt::AlignRight), nullptr, nullptr,
                this);
        }
        column->addWidget(new GlassEditor(editor, std::nullopt, 12, this));
    } else {
        auto *field = new BrandInputField(QString(), {}, this);
        m_single = field->lineEdit();
        m_single->setObjectName(QStringLiteral("editor"));
        m_single->setAccessibleName(LocalizedFieldRow::title(settings.field));
        connect(field, &BrandInputField::textEdited, this, &LocalizedFieldRowWidget::edited);
        column->addWidget(field);
    }
    if (settings.hint)
        column->addWidget(KitLabels::wrapping(*settings.hint, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    m_footerNote = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_footerNote->setObjectName(QStringLiteral("footerNote"));
    m_footerNote->hide();
    column->addWidget(m_footerNote);
    m_linkNote = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_linkNote->setObjectName(QStringLiteral("linkNote"));
    column->addWidget(m_linkNote);
    m_fallback = new QWidget(this);
    auto *fallbackRow = new QHBoxLayout(m_fallback);
    fallbackRow->setContentsMargins(0, 0, 0, 0);
    fallbackRow->setSpacing(6);
    fallbackRow->addWidget(new SymbolIcon(QStringLiteral("globe"), BrandPalette::textSecondary, 12, m_fallback));
    m_fallbackText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_fallback);
    m_fallbackText->setObjectName(QStringLiteral("fallbackNote"));
    fallbackRow->addWidget(m_fallbackText, 1);
    column->addWidget(m_fallback);
    // In another language the note comes and goes as the user types the first letter or clears
    // the field: its room stays, so the fields below never move under the pointer.
    if (settings.locale != settings.defaultLocale) {
        QSizePolicy policy = m_fallback->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_fallback->setSizePolicy(policy);
        // Set up front because sync() fills this label only while the note shows: the room kept
        // for the hidden note has to match the height of the real, possibly wrapped sentence.
        m_fallbackText->setText(m_row.fallbackText());
    }
    // Has to come last: sync() uses the counter, the notes and the fallback row without null
    // checks.
    sync();
}

// The editor already holds this text, so the closing sync() leaves it and its cursor alone and
// only refreshes the counter, chips and notes.
void LocalizedFieldRowWidget::edited(const QString &text)
{
    Listing listing = m_listing.get();
    m_row.write(listing, text);
    m_listing.set(listing);
    sync();
}

void LocalizedFieldRowWidget::confirm(const std::optional<LocalizedFieldRow::Confirmation> &confirmation)
{
    if (!confirmation) {
        sync();
        return;
    }
    // The row may be destroyed while the alert is open, for instance when another language is
    // shown; the callback then does nothing.
    QPointer self(this);
    // Copied, since the confirmation is a local of the click handler and is gone by the time the
    // user answers.
    const auto apply = confirmation->apply;
    AlertPresenter::present(this, confirmation->alert, [self, apply](int button) {
        // Button 0 is the destructive one in both alerts, so their button order must not change;
        // any other answer leaves the listing as it is.
        if (!self || button != 0)
            return;
        // Read again now rather than when the chip was pressed, so changes made while the alert
        // was open aren't overwritten.
        Listing listing = self->m_listing.get();
        apply(listing);
        self->m_listing.set(listing);
        self->sync();
    });
}

void LocalizedFieldRowWidget::sync()
{
    const Listing listing = m_listing.get();
    const QString text = m_row.text(listing);
    // setPlainText() resets the cursor and the undo history, so it runs only when the text
    // differs. Signals are blocked so that showing the listing isn't taken for a user's edit.
    if (m_multi && m_multi->toPlainText() != text) {
        const QSignalBlocker block(m_multi);
        m_multi->setPlainText(text);
    }
    if (m_single && m_single->text() != text) {
        const QSignalBlocker block(m_single);
        m_single->setText(text);
    }
    if (m_storeChip) {
        const auto chip = m_row.storeChip(listing);
        m_storeChip->setChip(chip.label, chip.help, chip.highlighted);
    }
    if (m_languageChip) {
        m_languageChip->setVisible(m_row.showsLanguageLink(listing));
        const auto chip = m_row.languageChip(listing);
        m_languageChip->setChip(chip.label, chip.help, chip.highlighted);
    }
    const auto counter = m_row.counter(listing);
    m_counter->setVisible(counter.has_value());
    if (counter) {
        m_counter->setText(counter->text());
        // Red starts past the limit: 30 / 30 stays grey, 31 / 30 turns red. Nothing is cut off
        // here.
        KitLabels::setColor(m_counter, counter->over() ? BrandPalette::systemRed : BrandPalette::textSecondary);
    }
    const auto footer = m_row.footerNote(listing);
    m_footerNote->setVisible(footer.has_value());
    m_footerNote->setText(footer.value_or(QString()));
    const auto note = m_row.linkNote(listing);
    m_linkNote->setVisible(note.has_value());
    m_linkNote->setText(note.value_or(QString()));
    const auto fallback = m_row.fallbackNote(listing);
    m_fallback->setVisible(fallback.has_value());
    if (fallback)
        m_fallbackText->setText(*fallback);
}
