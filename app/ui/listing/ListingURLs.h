#pragma once

#include "app/ui/parts/LocalizedFieldRow.h"

#include <QWidget>

class BrandInputField;
class QLabel;

// The listing's URLs: one set per project, shared by every language and both stores.
namespace ListingURLs {

enum class Kind { support, marketing, privacy, terms };

QString label(Kind kind);
bool required(Kind kind);
QString read(const Listing &listing, Kind kind);
// Stored exactly as typed; an emptied terms URL leaves the listing without one (absent).
void write(Listing &listing, Kind kind, const QString &text);

} // namespace ListingURLs

// A labelled URL field: bold callout label, a red "*" when required, and the glass field.
class URLFieldRow : public QWidget
{
    Q_OBJECT
public:
    URLFieldRow(const QString &label, bool required, QWidget *parent = nullptr);

    BrandInputField *field() const { return m_field; }
    void setText(const QString &text);

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    BrandInputField *m_field;
};

// The legal footer that publishing appends to every description, for one language; nothing
// (and no space) while no URL is set.
class LegalFooterPreview : public QWidget
{
    Q_OBJECT
public:
    explicit LegalFooterPreview(QWidget *parent = nullptr);

    void show(const Listing &listing, const LocaleCode &locale);
    QString footerText() const;

private:
    QLabel *m_text;
};

// The URLs card content: the four URL rows and the footer preview.
class ListingURLsWidget : public QWidget
{
    Q_OBJECT
public:
    ListingURLsWidget(ListingBinding listing, LocaleCode locale, QWidget *parent = nullptr);

    void sync();
    URLFieldRow *row(ListingURLs::Kind kind) const;
    LegalFooterPreview *footer() const { return m_footer; }

private:
    ListingBinding m_listing;
    LocaleCode m_locale;
    QList<URLFieldRow *> m_rows;
    LegalFooterPreview *m_footer;
};
