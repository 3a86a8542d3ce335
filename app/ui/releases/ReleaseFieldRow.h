#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/ReleaseField.h"
#include "app/ui/releases/ReleaseEditor.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class SymbolLabel;

// The link chip of a box or text row: "Linked" or "Not linked". For iPhone and iPad it opens a
// menu with one switch per other Apple device; for another device a tap links or unlinks it.
class DeviceLinkChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DeviceLinkChip(QWidget *parent = nullptr);
    void setLink(const DeviceLink &link);
    const DeviceLink &link() const { return m_link; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void pressed();
    QString word() const;
    DeviceLink m_link;
};

// The editing row of one per-language release text: the title, link chip and character counter,
// the text of one language, the hint, the link note and the line that says an empty language falls
// back to the default one. Typing writes through `write` at once; the row buffers nothing.
class ReleaseFieldRow : public QWidget
{
    Q_OBJECT
public:
    struct Input
    {
        ReleaseField field = ReleaseField::whatsNew;
        bool applePlatforms = true;
        LocaleCode locale;
        LocaleCode defaultLocale;
        LocaleTexts text;
        int minHeight = 180;
        std::optional<QString> hint;
        std::optional<DeviceLink> deviceLink;
    };

    ReleaseFieldRow(Input input, std::function<void(const LocaleTexts &)> write, QWidget *parent = nullptr);
    // Shows new inputs; the typed text is kept while it already matches.
    void setInput(Input input);
    QPlainTextEdit *editor() const { return m_editor; }

    // The row's rules, shared with tests.
    static QString title(ReleaseField field);
    static int limit(ReleaseField field);
    // User-perceived characters (grapheme clusters).
    static int characterCount(const QString &text);
    static QString counterText(const QString &text, ReleaseField field);
    static bool overLimit(const QString &text, ReleaseField field);
    // The dictionary after typing `text` into `locale`: an empty text removes the language.
    static LocaleTexts written(LocaleTexts texts, const LocaleCode &locale, const QString &text);
    // "Empty. Falls back to … at upload." when the language has no text and the default has.
    static std::optional<QString> fallbackLine(
        const LocaleTexts &texts, const LocaleCode &locale, const LocaleCode &defaultLocale);
    // A device that shows the iPhone and iPad copy is read-only here.
    static bool inputEnabled(const std::optional<DeviceLink> &link);

private:
    void sync();

    Input m_input;
    std::function<void(const LocaleTexts &)> m_write;
    QLabel *m_title;
    DeviceLinkChip *m_chip;
    QLabel *m_counter;
    QPlainTextEdit *m_editor;
    QWidget *m_well;
    QLabel *m_hint;
    QLabel *m_note;
    SymbolLabel *m_fallback;
};
