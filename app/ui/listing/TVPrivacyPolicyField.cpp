/*
 * Edits the Apple TV privacy policy of one language, by hand or through an AI writer. The field
 * object keeps no copy of the text: reads and writes go through the listing binding, and changed()
 * makes the widget call sync(). Typing runs from the editor to setText() and back through sync(),
 * where a comparison on both sides ends the loop. The button asks requestFill() first and then
 * runs fill(), which suspends while the writer works, so it keeps local copies and checks that the
 * object still lives before it stores the result.
 */
#include "app/ui/listing/TVPrivacyPolicyField.h"

#include "app/ai/TVPrivacyPolicyWriter.h"
#include "app/core/CancelToken.h"
#include "app/core/UserFacing.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

TVPrivacyPolicyField::TVPrivacyPolicyField(ListingBinding listing, QString appName, QString brief, LocaleCode locale,
    LocaleCode defaultLocale, Writer writer, QObject *parent)
    : QObject(parent)
    , m_listing(std::move(listing))
    , m_appName(std::move(appName))
    , m_brief(std::move(brief))
    , m_locale(std::move(locale))
    , m_defaultLocale(std::move(defaultLocale))
    , m_writer(std::move(writer))
{
    // An empty writer gets the real one here, so fill() can call m_writer without a check.
    if (!m_writer)
        m_writer = [](QString name, QString does, QString url, QString current, QString language) {
            return TVPrivacyPolicyWriter::write(name, does, url, current, language, nullptr);
        };
}

QString TVPrivacyPolicyField::text() const
{
    const Listing listing = m_listing.get();
    return listing.tvPrivacyPolicy ? listing.tvPrivacyPolicy->value(m_locale) : QString();
}

// Static and told its language, so fill() can store a result for the language it started with. The
// map is changed as a copy and put back, which means that removing a text from a listing without a
// map leaves an empty map there.
void TVPrivacyPolicyField::storeText(Listing &listing, const LocaleCode &locale, const QString &text)
{
    LocaleTexts map = listing.tvPrivacyPolicy.value_or(LocaleTexts());
    if (text.isEmpty())
        map.remove(locale);
    else
        map.insert(locale, text);
    listing.tvPrivacyPolicy = map;
}

void TVPrivacyPolicyField::setText(const QString &text)
{
    // The binding hands over a whole listing, so one entry is changed by reading it, editing it
    // and setting it back.
    Listing listing = m_listing.get();
    storeText(listing, m_locale, text);
    m_listing.set(listing);
    Q_EMIT changed();
}

std::optional<QString> TVPrivacyPolicyField::fallbackNote() const
{
    const Listing listing = m_listing.get();
    const LocaleTexts map = listing.tvPrivacyPolicy.value_or(LocaleTexts());
    // No note in three cases: this is the default language itself, it has an entry of its own, or
    // the default language has no text to send. With "en" as default and filled, "de" without an
    // entry gets the note.
    if (m_locale == m_defaultLocale || map.contains(m_locale) || map.value(m_defaultLocale).isEmpty())
        return std::nullopt;
    return QStringLiteral("Empty, so ") + LocalizedFieldRow::languageName(m_defaultLocale)
        + QStringLiteral(" is sent at upload.");
}

// Returning nothing means that fill() may run at once. The order of the buttons matters: the
// widget takes index 0 as the consent to replace.
std::optional<Alert> TVPrivacyPolicyField::requestFill()
{
    if (text().isEmpty())
        return std::nullopt;
    return Alert {QStringLiteral("Replace the text you have?"),
        QStringLiteral("AI rewrites the Apple TV privacy policy for this language, starting from what you have."),
        {{QStringLiteral("Replace"), Alert::Button::Role::destructive},
            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
}

QCoro::Task<void> TVPrivacyPolicyField::fill()
{
    // One run at a time: a second call while the writer works ends here and changes nothing.
    if (m_writing)
        co_return;
    // Set and signalled before the first suspension, so the button shows the work and the last
    // problem is gone while the writer runs.
    m_writing = true;
    m_problem.reset();
    Q_EMIT changed();
    // The object can be destroyed while the writer is awaited; the pointer then turns null.
    QPointer self(this);
    const Listing listing = m_listing.get();
    const LocaleCode locale = m_locale;
    // The listing's name in this language wins, then its name in the default language, then the
    // app name given at construction.
    QString appName = m_appName;
    if (listing.name.contains(locale))
        appName = listing.name.value(locale);
    else if (listing.name.contains(m_defaultLocale))
        appName = listing.name.value(m_defaultLocale);
    const QString current = listing.tvPrivacyPolicy ? listing.tvPrivacyPolicy->value(locale) : QString();
    std::optional<QString> written;
    std::optional<QString> problem;
    // A cancelled run leaves both optionals empty: the text stays as it was and no problem is
    // shown. Other failures become a message for the user.
    try {
        auto task = m_writer(appName, m_brief, listing.privacyURL, current, locale.rawValue);
        written = co_await std::move(task);
    } catch (const Cancelled &) {
    } catch (const std::exception &error) {
        problem = UserFacing::report(error, UserFacing::Activity::ai);
    }
    // From here on members are reached only through self, and not at all when the object is gone.
    if (!self)
        co_return;
    if (written) {
        // Read again because the listing may have been edited during the wait; storing the copy
        // taken at the start would undo those edits.
        Listing latest = self->m_listing.get();
        storeText(latest, locale, *written);
        self->m_listing.set(latest);
    }
    self->m_problem = problem;
    // Cleared before changed() goes out, so the sync() it causes sees the finished state.
    self->m_writing = false;
    Q_EMIT self->changed();
}

TVPrivacyPolicyFieldWidget::TVPrivacyPolicyFieldWidget(TVPrivacyPolicyField *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("tvPrivacyPolicyField"));
    // It paints nothing of its own: it reaches into its card's padding to hold the glow of the
    // "Fill with AI" button on its edge, so the capsule ends where the field below it ends.
    CapsuleLayout::holdsGlows(this);
    // The widget takes ownership of the model and deletes it as a child, so the model must not be
    // shared with another widget that does the same.
    model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(KitLabels::wrapping(QStringLiteral("Apple TV can't open links, so Apple needs your privacy policy "
                                                      "written out here. Apple reviews it, so read it over before you "
                                                      "publish."),
                       TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this),
        1, Qt::AlignTop);
    m_fill = new FillWithAIButton({}, this);
    m_fill->setObjectName(QStringLiteral("fillWithAI"));
    top->addWidget(m_fill, 0, Qt::AlignTop);
    column->addLayout(top);
    m_problem = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::systemOrange, std::nullopt, this);
    m_problem->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problem);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("editor"));
    m_editor->setTabChangesFocus(true); // store copy: Tab moves on
    m_editor->setAccessibleName(QStringLiteral("Apple TV Privacy Policy"));
    TextStyles::apply(m_editor, TextStyle::body);
    m_editor->setFixedHeight(220);
    column->addWidget(new GlassEditor(m_editor, std::nullopt, 12, this));
    // Icon and note sit in one container, so sync() hides both at once.
    m_fallback = new QWidget(this);
    auto *fallback = new QHBoxLayout(m_fallback);
    fallback->setContentsMargins(0, 0, 0, 0);
    fallback->setSpacing(6);
    fallback->addWidget(new SymbolIcon(QStringLiteral("globe"), BrandPalette::textSecondary, 12, m_fallback));
    m_fallbackText = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_fallback);
    fallback->addWidget(m_fallbackText, 1);
    column->addWidget(m_fallback);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // Passes on only a real difference, so text that came from the model isn't written back to
        // it.
        if (m_editor->toPlainText() != m_model->text())
            m_model->setText(m_editor->toPlainText());
    });
    connect(m_fill, &QPushButton::clicked, this, [this] {
        // No question means there is no text to lose, and the writer starts straight away.
        const auto question = m_model->requestFill();
        if (!question) {
            QCoro::connect(m_model->fill(), this, [] {});
            return;
        }
        // The alert is answered later, when the model may be gone with its widget. Only button 0,
        // "Replace", starts the writer; other answers leave the text alone.
        QPointer model(m_model);
        AlertPresenter::present(this, *question, [model](int button) {
            if (model && button == 0)
                QCoro::connect(model->fill(), model.data(), [] {});
        });
    });
    connect(model, &TVPrivacyPolicyField::changed, this, &TVPrivacyPolicyFieldWidget::sync);
    // No signal has come yet, so the first state is fetched by hand.
    sync();
}

void TVPrivacyPolicyFieldWidget::sync()
{
    m_fill->setState({QStringLiteral("Fill with AI"), m_model->writing(), false, std::nullopt,
        QStringLiteral("AI writes this from your privacy page and app description.")});
    m_problem->setVisible(m_model->problem().has_value());
    m_problem->setText(m_model->problem().value_or(QString()));
    const QString text = m_model->text();
    // setPlainText() resets the cursor and the undo history, so it runs only when the text
    // differs. While the user types, the editor and the model already agree and the cursor stays
    // put.
    if (m_editor->toPlainText() != text) {
        // Keeps this replacement from coming back through textChanged as if it had been typed.
        const QSignalBlocker block(m_editor);
        m_editor->setPlainText(text);
    }
    const auto note = m_model->fallbackNote();
    m_fallback->setVisible(note.has_value());
    m_fallbackText->setText(note.value_or(QString()));
}
