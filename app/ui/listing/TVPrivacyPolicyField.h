#pragma once

#include "app/ui/parts/LocalizedFieldRow.h"

#include <QCoroTask>
#include <QObject>
#include <QWidget>

class FillWithAIButton;
class QLabel;
class QPlainTextEdit;

// The Apple TV privacy policy of one language: Apple TV cannot open links, so the policy is
// written out. The text is kept per language in the listing; AI can write it.
class TVPrivacyPolicyField : public QObject
{
    Q_OBJECT
public:
    // Writes the policy: app name, what the app does, privacy URL, current text, language.
    using Writer = std::function<QCoro::Task<QString>(QString, QString, QString, QString, QString)>;

    TVPrivacyPolicyField(ListingBinding listing, QString appName, QString brief, LocaleCode locale,
        LocaleCode defaultLocale, Writer writer = {}, QObject *parent = nullptr);

    bool writing() const { return m_writing; }
    const std::optional<QString> &problem() const { return m_problem; }
    const LocaleCode &locale() const { return m_locale; }

    QString text() const;
    // Typing and the AI result: an empty text removes the language's entry; the map stays.
    void setText(const QString &text);
    static void storeText(Listing &listing, const LocaleCode &locale, const QString &text);
    std::optional<QString> fallbackNote() const;

    // "Fill with AI": asks first (returns the question) when this language already has a text.
    std::optional<Alert> requestFill();
    // Runs the writer; its result lands in the language it was started for.
    QCoro::Task<void> fill();

Q_SIGNALS:
    void changed();

private:
    ListingBinding m_listing;
    QString m_appName;
    QString m_brief;
    LocaleCode m_locale;
    LocaleCode m_defaultLocale;
    Writer m_writer;
    bool m_writing = false;
    std::optional<QString> m_problem;
};

class TVPrivacyPolicyFieldWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TVPrivacyPolicyFieldWidget(TVPrivacyPolicyField *model, QWidget *parent = nullptr);

    void sync();
    FillWithAIButton *fillButton() const { return m_fill; }
    QPlainTextEdit *editor() const { return m_editor; }

private:
    TVPrivacyPolicyField *m_model;
    FillWithAIButton *m_fill;
    QLabel *m_problem;
    QPlainTextEdit *m_editor;
    QWidget *m_fallback;
    QLabel *m_fallbackText;
};
