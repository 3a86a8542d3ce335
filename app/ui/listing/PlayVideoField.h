#pragma once

#include "app/ui/parts/LocalizedFieldRow.h"

#include <QWidget>

class BrandInputField;
class KitButton;
class QLabel;
class SymbolIcon;

// The Google Play promotional video link of one language: stored exactly as typed, checked and
// normalised as it will be sent.
class PlayVideoField
{
public:
    struct Status
    {
        enum class Kind { none, ready, problem, fallback };
        Kind kind = Kind::none;
        QString text;
    };

    PlayVideoField(LocaleCode locale, LocaleCode defaultLocale)
        : m_locale(std::move(locale))
        , m_defaultLocale(std::move(defaultLocale))
    { }

    QString link(const Listing &listing) const;
    // Every keystroke: an empty text removes the entry; the map stays once written.
    void write(Listing &listing, const QString &text) const;
    Status status(const Listing &listing) const;
    // The link "Open" goes to: the normalised link when the check accepts the entry.
    std::optional<QUrl> openableLink(const Listing &listing) const;

    static QString placeholder();

private:
    LocaleCode m_locale;
    LocaleCode m_defaultLocale;
};

class PlayVideoFieldWidget : public QWidget
{
    Q_OBJECT
public:
    PlayVideoFieldWidget(PlayVideoField field, ListingBinding listing, QWidget *parent = nullptr);

    void sync();
    BrandInputField *input() const { return m_input; }
    KitButton *openButton() const { return m_open; }
    QLabel *statusLabel() const { return m_status; }

private:
    PlayVideoField m_field;
    ListingBinding m_listing;
    BrandInputField *m_input;
    KitButton *m_open;
    QWidget *m_statusRow;
    SymbolIcon *m_statusIcon;
    QLabel *m_status;
};
