#pragma once

#include "app/model/Listing.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QWidget>
#include <functional>
#include <optional>

// How one listing text of one store and language is edited: what the row shows (text, counter,
// notes, the store and language link chips) and what its edits and chip presses do to the
// listing. A plain value over the listing; the widget below draws it.
class LocalizedFieldRow
{
public:
    struct Settings
    {
        Listing::Field field = Listing::Field::name;
        PlatformFamily family = PlatformFamily::apple;
        LocaleCode locale;
        LocaleCode defaultLocale;
        bool bothStores = false; // the project publishes to both stores: the store link applies
        bool multiline = false;
        int minHeight = 0; // the multi-line editor's height
        std::optional<QString> hint;
        bool dictation = false;
        bool followsDefaultLanguage = true; // the language link and translation bookkeeping apply
    };

    struct Counter
    {
        int count = 0; // user-perceived characters
        int limit = 0;
        bool over() const { return count > limit; }
        QString text() const;
    };

    struct Chip
    {
        QString label;
        QString help;
        bool highlighted = false; // "Separate" / "Not linked"
    };

    // What a chip press asks for: nothing more (the change is made), or a confirmation whose
    // destructive button (index 0) makes the change.
    struct Confirmation
    {
        Alert alert;
        std::function<void(Listing &)> apply;
    };

    explicit LocalizedFieldRow(Settings settings)
        : m_settings(std::move(settings))
    { }
    const Settings &settings() const { return m_settings; }

    // "Name", "Subtitle", "Short Description", "Description", "Keywords", "Promotional Text".
    static QString title(Listing::Field field);
    static QString lowerTitle(Listing::Field field) { return title(field).toLower(); }
    // The name of a language for the user (the code when it has none).
    static QString languageName(const LocaleCode &code);

    LocaleTexts texts(const Listing &listing) const;
    QString text(const Listing &listing) const;
    // The editor's change: the language's entry set (or removed when empty), the written-from
    // records kept up to date.
    void write(Listing &listing, const QString &text) const;

    bool isSeparated(const Listing &listing) const;
    bool isUnlinked(const Listing &listing) const;
    bool showsLanguageLink(const Listing &listing) const;
    bool showsStoreLink() const;
    std::optional<QString> linkNote(const Listing &listing) const;
    std::optional<QString> fallbackNote(const Listing &listing) const;
    // The fallback note's text, whether or not it shows now.
    QString fallbackText() const;
    std::optional<Counter> counter(const Listing &listing) const;
    // Under a full description whose limit the legal footer shortens: what takes the rest of the
    // store's 4000 characters.
    std::optional<QString> footerNote(const Listing &listing) const;
    // The same sentence for a limit of the full description, where it is less than the store's.
    static std::optional<QString> footerNote(Listing::Field field, int limit);

    Chip storeChip(const Listing &listing) const;
    Chip languageChip(const Listing &listing) const;
    // A press on a chip: changes the listing at once, or returns the confirmation to ask first.
    std::optional<Confirmation> pressStoreChip(Listing &listing) const;
    std::optional<Confirmation> pressLanguageChip(Listing &listing) const;

    // User-perceived characters (grapheme clusters) of a text.
    static int characterCount(const QString &text);

private:
    Settings m_settings;
};

// Reads and writes the listing the row edits (the Listing tab's binding).
struct ListingBinding
{
    std::function<Listing()> get;
    std::function<void(const Listing &)> set;
};

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class LinkChip;

// The row: title with its chips and counter, the editor, the hint and the two notes.
class LocalizedFieldRowWidget : public QWidget
{
    Q_OBJECT
public:
    LocalizedFieldRowWidget(LocalizedFieldRow row, ListingBinding listing, QWidget *parent = nullptr);

    const LocalizedFieldRow &row() const { return m_row; }
    // Shows the listing's current state (the editor keeps the cursor when its text is unchanged).
    void sync();

    QPlainTextEdit *multiLineEditor() const { return m_multi; }
    QLineEdit *singleLineEditor() const { return m_single; }
    LinkChip *storeChip() const { return m_storeChip; }
    LinkChip *languageChip() const { return m_languageChip; }

private:
    void edited(const QString &text);
    void confirm(const std::optional<LocalizedFieldRow::Confirmation> &confirmation);

    LocalizedFieldRow m_row;
    ListingBinding m_listing;
    LinkChip *m_storeChip = nullptr;
    LinkChip *m_languageChip = nullptr;
    QLabel *m_counter = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QLineEdit *m_single = nullptr;
    QLabel *m_linkNote = nullptr;
    QLabel *m_footerNote = nullptr;
    QWidget *m_fallback = nullptr;
    QLabel *m_fallbackText = nullptr;
};
