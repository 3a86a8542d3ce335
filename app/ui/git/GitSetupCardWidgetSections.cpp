/*
 * Turns the current state of the setup model into the cards a user sees: the checklist, a build
 * section per platform, the local packages and the build details. Each builder reads the model as
 * it runs and returns a finished snapshot; clicks and edits go back through the model's setters,
 * so a visible change needs the card built again. Two builders, for the key row and the keystore,
 * return a bare layout whose widgets already belong to the card, and buildCard must add it to that
 * card's layout. Handlers hold the model as a raw pointer and mostly use it as the connection's
 * context, so Qt drops them when the model is destroyed.
 */
#include "app/ui/git/GitSetupCardWidget.h"

#include "app/core/Blanks.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/model/CredentialSet.h"
#include "app/release/ReleaseText.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardParts.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/CardHeader.h"
#include "app/ui/kit/GlassCard.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/PlainTextButton.h"
#include "app/ui/kit/SegmentedPicker.h"
#include "app/ui/kit/Spinner.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/UrlOpener.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

using namespace GitSetupCardParts;

namespace {

// The provisioning-profiles list of the Apple developer portal.
const QUrl developerProfilesPage(QStringLiteral("https://developer.apple.com/account/resources/profiles/list"));

// A numbered step: the violet badge, then the title, detail and controls on a rounded glass fill.
class StepCard : public QWidget
{
public:
    // The body's column is filled with the title and then the detail, so whatever add() brings
    // later lands below them in call order. The body takes all the spare width and the badge keeps
    // its own.
    StepCard(int number, const QString &title, const QString &detail, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = row(this, 12);
        layout->setContentsMargins(12, 12, 12, 12);
        auto *badge = KitLabels::make(QString::number(number), TextStyle::caption, Qt::white, QFont::Bold, this);
        badge->setAlignment(Qt::AlignCenter);
        // The fixed square is what makes the ellipse painted over this label's geometry a circle.
        // The label itself supplies just the white number.
        badge->setFixedSize(22, 22);
        m_badge = badge;
        layout->addWidget(badge, 0, Qt::AlignTop);
        auto *body = new QWidget(this);
        m_body = column(body, 8);
        m_body->addWidget(KitLabels::make(title, TextStyle::callout, BrandPalette::textPrimary, QFont::DemiBold, body));
        m_body->addWidget(KitLabels::wrapping(detail, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, body));
        layout->addWidget(body, 1);
    }
    // Callers create the widget with the step card as parent; adding it to the layout makes Qt
    // move it under the body widget, so ownership needs no further care.
    void add(QWidget *widget) { m_body->addWidget(widget); }

protected:
    // Qt paints a parent before its children, so the glass fill and the violet disc end up beneath
    // the number, the texts and the controls.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, BrandPalette::glassFill);
        // The badge is a direct child of this card, so its geometry is already in the coordinates
        // the painter uses and needs no mapping.
        if (m_badge) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(BrandPalette::brandViolet);
            painter.drawEllipse(QRectF(m_badge->geometry()));
        }
    }

private:
    QVBoxLayout *m_body = nullptr;
    QLabel *m_badge = nullptr;
};

// A row of child widgets that acts as one plain button (the folding header of the build details).
class RowButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    // The button has no text or icon of its own to measure, so both size hints come from the
    // layout that holds the child widgets. Without a layout the result is an invalid size, which
    // tells Qt there is no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required for the class to
    // be created at all. It stays empty because the child widgets draw everything that shows.
    void paintEvent(QPaintEvent *) override {}
};

// The switch has no default, which lets a compiler that checks enum switches point here when a
// status is added. The symbol is paired with needColor(), so change both together: missing, for
// instance, is a filled exclamation mark in orange.
QString needSymbol(GitSetupCard::NeedStatus status)
{
    switch (status) {
    case GitSetupCard::NeedStatus::ready:
        return QStringLiteral("checkmark.circle.fill");
    case GitSetupCard::NeedStatus::pending:
        return QStringLiteral("circle.dashed");
    case GitSetupCard::NeedStatus::missing:
        return QStringLiteral("exclamationmark.circle.fill");
    }
    // Reached only by a value outside the three named statuses; the result is then an empty symbol
    // name.
    return {};
}

// Pending uses the faint text colour and not a warning colour, so that a row still waiting does
// not look like one that lacks something.
QColor needColor(GitSetupCard::NeedStatus status)
{
    switch (status) {
    case GitSetupCard::NeedStatus::ready:
        return BrandPalette::systemGreen;
    case GitSetupCard::NeedStatus::pending:
        return BrandPalette::textTertiary;
    case GitSetupCard::NeedStatus::missing:
        return BrandPalette::systemOrange;
    }
    // A value outside the enum yields an invalid QColor, the counterpart of the empty name from
    // needSymbol().
    return {};
}

} // namespace

// --- What we need from you -----------------------------------------------------------------------

QWidget *GitSetupCardWidget::needsCard()
{
    // The handlers below capture this plain pointer and not the QPointer member. They also name
    // the model as context object, so the connection ends with the model and the pointer is not
    // used after that. The same pattern runs through the other builders.
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(GitSetupCard::tr("What we need from you"), QStringLiteral("checklist"), false, card));
    // Each row stands by its text and its button's capsule, so the rows keep even gaps; the rows
    // are laid out in the card's own layout, whose padding holds the buttons' focus rings.
    for (const GitSetupCard::NeedRow &need : model->needRows()) {
        // Created without a parent; the card's layout takes ownership when addLayout() is called
        // at the end of the loop body. The widgets placed in it are children of the card from the
        // start.
        auto *layout = new QHBoxLayout();
        layout->setSpacing(12);
        auto *symbol = new SymbolIcon(needSymbol(need.status), needColor(need.status), 16, card);
        // The icon is asked for at 16 but gets a column of 20, so the texts of all rows start at
        // the same left edge whichever symbol a row shows.
        symbol->setFixedWidth(20);
        layout->addWidget(symbol, 0, Qt::AlignTop);
        auto *texts = new QWidget(card);
        auto *textsLayout = column(texts, 2);
        textsLayout->addWidget(KitLabels::wrapping(need.title, TextStyle::callout, BrandPalette::textPrimary, std::nullopt, texts));
        textsLayout->addWidget(KitLabels::wrapping(need.detail, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, texts));
        layout->addWidget(texts, 1, Qt::AlignTop);
        // A need with no action gets its texts alone, and they then use the full width that the
        // button would have shared.
        if (need.action != GitSetupCard::NeedAction::none) {
            auto *action = new BrandSecondaryButton(need.actionLabel, false, card);
            CapsuleLayout::byCapsule(action);
            // The loop variable refers to a list that is gone by the time of a click, so the
            // handler takes its own copy of the action.
            const GitSetupCard::NeedAction which = need.action;
            connect(action, &QPushButton::clicked, model, [model, which] {
                switch (which) {
                case GitSetupCard::NeedAction::addAppStoreKey:
                    model->openCredentialWizard(CredentialType::appStoreConnect);
                    break;
                case GitSetupCard::NeedAction::addPlayKey:
                    model->openCredentialWizard(CredentialType::googlePlay);
                    break;
                // Switching to manual signing is what makes signingSection() show the two import
                // steps in place of the automatic verdict.
                case GitSetupCard::NeedAction::useOwnSigning:
                    model->setSigning(ReleaseSigning::manual);
                    break;
                // No button is created for this value, so the branch does nothing; it is listed to
                // keep the switch complete without a default.
                case GitSetupCard::NeedAction::none:
                    break;
                }
            });
            layout->addWidget(action, 0, Qt::AlignTop);
        }
        // From here the card's layout owns the row's layout. A row layout that is never added
        // would neither be shown nor be freed with the card.
        card->contentLayout()->addLayout(layout);
    }
    return card;
}

// --- Build sections ------------------------------------------------------------------------------

QWidget *GitSetupCardWidget::buildCard(ReleasePlatform platform)
{
    // The order here is header, value rows, key row, then the part that differs by store: the
    // keystore for Android, or a divider and the signing choice for iOS.
    GitSetupCard *model = m_model;
    const bool android = platform == ReleasePlatform::android;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(android ? GitSetupCard::tr("Play Store build") : GitSetupCard::tr("App Store build"),
        android ? QStringLiteral("smartphone") : QStringLiteral("apple.logo"), false, card));
    // During a scan the card ends after the busy line, so no key picker, keystore button or
    // signing control exists that could be used before the repository has been read.
    if (model->scanning()) {
        card->addWidget(busyLine(GitSetupCard::tr("Reading the repository…"), TextStyle::callout, card));
        return card;
    }
    // Every row is as tall as the key row's capsule, so the rows' labels stand at even steps.
    QHBoxLayout *key = keyRow(platform, card);
    // Finds the tallest visible part of the key row, which was built above just so that it can be
    // measured before the value rows are made.
    int rowHeight = 0;
    for (int i = 0; i < key->count(); ++i) {
        // The stretch in the key row is also an item of the layout, but has no widget, so widget()
        // returns null and the item is skipped.
        if (const QWidget *part = key->itemAt(i)->widget()) {
            // A secondary button's size hint includes the margins around its capsule, and counting
            // them would make the value rows too tall. With a hint of 44 and margins of 6 above
            // and 6 below, the button would count as 32. Labels and the picker have nothing taken
            // off.
            const QMargins glow = qobject_cast<const BrandSecondaryButton *>(part) ? BrandSecondaryButtonStyle::margins() : QMargins();
            rowHeight = std::max(rowHeight, part->sizeHint().height() - glow.top() - glow.bottom());
        }
    }
    for (const auto &[label, value] : model->buildValueRows(platform)) {
        auto *valueRow = new QWidget(card);
        // This is a minimum and not a fixed height, so a value row whose text needs more room can
        // still grow.
        valueRow->setMinimumHeight(rowHeight);
        auto *layout = row(valueRow, 12);
        layout->addWidget(KitLabels::make(label, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, valueRow));
        auto *shown = middleElided(value, TextStyle::callout, BrandPalette::textPrimary, valueRow);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The stretch gives the value all the width its label leaves, and the right alignment then
        // lines the values up at the card's edge.
        layout->addWidget(shown, 1);
        card->addWidget(valueRow);
    }
    // The key row was built before the value rows for its height, but belongs below them, so it is
    // placed only now.
    card->contentLayout()->addLayout(key);
    if (android) {
        card->contentLayout()->addLayout(keystoreSection(card));
    } else {
        card->addWidget(MediaParts::divider(card));
        card->addWidget(signingSection(card));
    }
    return card;
}

// The rows of a build card stand by their text and by their buttons' capsules, so their gaps are
// even; the buttons are children of the card itself, whose padding holds their focus rings.
QHBoxLayout *GitSetupCardWidget::keyRow(ReleasePlatform platform, QWidget *card)
{
    // The returned layout has no owner yet. Its widgets are children of `card` already, so the
    // caller has to add it to that same card's layout; in another widget's layout Qt would move
    // them there.
    GitSetupCard *model = m_model;
    const bool android = platform == ReleasePlatform::android;
    const CredentialType store = android ? CredentialType::googlePlay : CredentialType::appStoreConnect;
    const auto keys = android ? model->playCredentials() : model->ascCredentials();
    auto *layout = new QHBoxLayout();
    layout->setSpacing(12);
    layout->addWidget(KitLabels::make(GitSetupCard::keyLabel(platform), TextStyle::callout, BrandPalette::textSecondary,
        std::nullopt, card));
    layout->addStretch();
    // With no saved key there is nothing to pick, so the row ends in a button that opens the
    // wizard for this platform's store, and no menu is built.
    if (keys.isEmpty()) {
        auto *add = new BrandSecondaryButton(GitSetupCard::tr("Add"), false, card);
        // Both platforms use this same object name, so when both cards lack a key a lookup by name
        // must start from the right card to find the right button.
        add->setObjectName(QStringLiteral("addKey"));
        CapsuleLayout::byCapsule(add);
        connect(add, &QPushButton::clicked, model, [model, store] { model->openCredentialWizard(store); });
        layout->addWidget(add);
        return layout;
    }
    const std::optional<QUuid> chosen = android ? model->playCredentialID() : model->ascCredentialID();
    auto *picker = new BrandMenuField(QString(), card);
    picker->setMaximumWidth(220);
    picker->setMinimumWidth(160);
    picker->setCompact(true);
    // Remains in place when no key is chosen, and also when the chosen id matches no key in the
    // list.
    QString shown = GitSetupCard::tr("None");
    // Captures by value because copies of it live on in the menu actions long after this method
    // has returned. A capture by reference would leave them with dead locals. An empty id clears
    // the choice.
    auto choose = [model, android](std::optional<QUuid> id) {
        if (android)
            model->setPlayCredentialID(id);
        else
            model->setAscCredentialID(id);
    };
    connect(picker->menu()->addAction(GitSetupCard::tr("None")), &QAction::triggered, model,
        [choose] { choose(std::nullopt); });
    for (const auto &key : keys) {
        if (chosen && key->id() == *chosen)
            shown = key->name();
        // Only the id is kept for the handler, not the loop's reference to the key, which does not
        // outlive this method.
        const QUuid id = key->id();
        connect(picker->menu()->addAction(key->name()), &QAction::triggered, model, [choose, id] { choose(id); });
    }
    // The loop above has to finish first, since it is what replaces "None" with the name of the
    // chosen key.
    picker->setValue(shown, !chosen);
    layout->addWidget(picker);
    return layout;
}

QWidget *GitSetupCardWidget::signingSection(QWidget *parent)
{
    // The section has two shapes. Automatic signing shows the result of the key check and returns
    // early; manual signing falls through to the numbered certificate and profile steps.
    GitSetupCard *model = m_model;
    const bool manual = model->signing() == ReleaseSigning::manual;
    auto *section = new QWidget(parent);
    auto *layout = column(section, 8);
    auto *mode = new SegmentedPicker({GitSetupCard::tr("Handle it for me"), GitSetupCard::tr("I'll provide them")}, section);
    // Segment 0 stands for automatic and 1 for manual. The handler below decodes the index the
    // same way, so reordering the two titles means changing both places.
    mode->setSelected(manual ? 1 : 0);
    // Connected after the initial selection is set, so that building the section cannot be taken
    // for a choice by the user and written back to the model.
    connect(mode, &SegmentedPicker::chosen, model,
        [model](int index) { model->setSigning(index == 1 ? ReleaseSigning::manual : ReleaseSigning::automatic); });
    layout->addWidget(mode);
    layout->addWidget(KitLabels::wrapping(manual
            ? GitSetupCard::tr("Import a distribution certificate and a provisioning profile yourself. Use this when your "
                               "key isn't allowed to create signing assets.")
            : GitSetupCard::tr("The app gets a distribution certificate and an App Store profile from Apple once, then "
                               "reuses them for every project and every release. Needs an App Store Connect key with the "
                               "App Manager or Admin role."),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, section));

    if (!manual) {
        // A running check comes before any stored result, so an earlier verdict is not displayed
        // while a new one is on its way. With no check running and no result, neither line is
        // added.
        if (model->checkingSigning()) {
            layout->addWidget(busyLine(
                GitSetupCard::tr("Checking what your App Store Connect key can do…"), TextStyle::caption, section));
        } else if (const auto &check = model->signingCheck()) {
            using Kind = ASCSigningCheck::Verdict::Kind;
            switch (check->verdict.kind) {
            case Kind::needsManualSigning:
            case Kind::warning: {
                // Both kinds give the verdict's text and the same way out, but differ in weight:
                // needsManualSigning gets a red octagon and the prominent button, a warning gets
                // an orange triangle and a secondary button.
                const bool stop = check->verdict.kind == Kind::needsManualSigning;
                layout->addWidget(line(stop ? QStringLiteral("exclamationmark.octagon.fill")
                                            : QStringLiteral("exclamationmark.triangle.fill"),
                    stop ? BrandPalette::systemRed : BrandPalette::systemOrange, check->verdict.text, TextStyle::caption,
                    section));
                const QString label = GitSetupCard::tr("Use a certificate and profile instead");
                // The two button classes are unrelated pointer types to the conditional operator,
                // so one side is cast to the shared base and the other converts to it. The
                // certificate and profile buttons below use the same cast.
                QAbstractButton *instead = stop ? static_cast<QAbstractButton *>(new BrandButton(label, BrandButtonStyle {}, section))
                                                : new BrandSecondaryButton(label, false, section);
                connect(instead, &QAbstractButton::clicked, model, [model] { model->setSigning(ReleaseSigning::manual); });
                layout->addWidget(leading(instead, section));
                break;
            }
            // An unknown result is plain faint text with no symbol and no button, as it gives no
            // ground for either a warning or an approval.
            case Kind::unknown:
                layout->addWidget(KitLabels::wrapping(check->verdict.text, TextStyle::caption2, BrandPalette::textTertiary,
                    std::nullopt, section));
                break;
            case Kind::looksFine:
                layout->addWidget(line(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen,
                    model->signingLooksFineText(), TextStyle::caption, section));
                break;
            }
        }
        // Added after the check's outcome whatever that was, since the limit on certificates
        // applies to automatic signing as a whole.
        layout->addWidget(KitLabels::wrapping(
            GitSetupCard::tr("On a fresh runner Xcode asks Apple to issue a certificate. Apple caps how many a team may "
                             "hold, so if you're near the cap use Certificate and profile instead and nothing new is "
                             "created."),
            TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, section));
        // Everything below belongs to manual signing and relies on this return to stay out of the
        // automatic view.
        return section;
    }

    // The stored content decides whether a certificate counts as present, not the file name. The
    // name is displayed only if both exist, so a leftover name alone earns no green seal.
    const bool hasCertificate = !model->p12Base64().isEmpty();
    // The text about reuse needs the certificate to be both shared and present; in any other case
    // the step explains how to export one from the keychain.
    auto *certificate = new StepCard(1, GitSetupCard::tr("Export your distribution certificate"),
        model->certificateIsShared() && hasCertificate
            ? GitSetupCard::tr("Already saved from an earlier project. Apple issues one distribution certificate per team, "
                               "so this same file signs every app you own and nothing new is created.")
            : GitSetupCard::tr("Open Keychain Access, pick the login keychain and then My Certificates. Find the entry "
                               "starting with Apple Distribution, right click it and choose Export. Save it as a Personal "
                               "Information Exchange (.p12) file and set a password you'll remember."),
        section);
    QAbstractButton *chooseCertificate = hasCertificate
        ? static_cast<QAbstractButton *>(new BrandSecondaryButton(GitSetupCard::tr("Replace"), false, certificate))
        : new BrandButton(GitSetupCard::tr("Choose the .p12 file"), BrandButtonStyle {}, certificate);
    // The context is the widget here, because the handler calls its member chooseFile(). The inner
    // callback uses the raw model pointer and depends on chooseFile() not calling it once the
    // model is gone.
    connect(chooseCertificate, &QAbstractButton::clicked, this, [this, model] {
        chooseFile(GitSetupCard::tr("Choose the distribution certificate"),
            {GitSetupCard::tr("Certificates (*.p12 *.pfx)"), GitSetupCard::tr("All files (*)")},
            [model](const QString &path) { model->importCertificate(path); });
    });
    certificate->add(leading(chooseCertificate, certificate));
    if (model->p12FileName() && hasCertificate)
        certificate->add(line(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, *model->p12FileName(),
            TextStyle::caption, certificate));
    certificate->add(field(QStringLiteral("p12Password"), GitSetupCard::tr("Password you set while exporting"),
        model->p12Password(), GitSetupCard::tr("Certificate password"),
        [model](const QString &text) { model->setP12Password(text); }, certificate, true, true));
    // The password is tried as it is typed: what the try found, under the field.
    if (const auto verdict = model->certificateCheck(); verdict && model->certificateCheckText()) {
        // Three outcomes come from two tests: a file that opens is green, one that CertificateFile
        // calls unusable is red, and any verdict in between is orange. The symbol and the colour
        // test in the same order and must stay matched.
        const bool opens = *verdict == CertificateFile::Verdict::opens;
        const bool refused = CertificateFile::unusable(*verdict);
        QWidget *said = line(opens ? QStringLiteral("checkmark.circle.fill")
                                   : refused ? QStringLiteral("xmark.octagon.fill") : QStringLiteral("exclamationmark.triangle.fill"),
            opens ? BrandPalette::systemGreen : refused ? BrandPalette::systemRed : BrandPalette::systemOrange,
            *model->certificateCheckText(), TextStyle::caption, certificate);
        said->setObjectName(QStringLiteral("certificateCheck"));
        certificate->add(said);
    }
    layout->addWidget(certificate);

    // Trimmed before the test so that an ID made up of blanks counts as empty. The instruction
    // then reads "for this app" in place of naming a blank bundle ID.
    const QString bundle = trimBlanks(model->bundleID());
    auto *profile = new StepCard(2, GitSetupCard::tr("Download the provisioning profile"),
        GitSetupCard::tr("Open the Apple Developer portal, go to Certificates, Identifiers and Profiles, then Profiles. "
                         "Download the App Store profile for %1. If there isn't one, press the plus button, choose App "
                         "Store Connect under Distribution, pick this app and the certificate above, then download it.")
            .arg(bundle.isEmpty() ? GitSetupCard::tr("this app") : bundle),
        section);
    // StepCard::add() stacks what it gets, so the button and the portal link need a widget of
    // their own to stand side by side.
    auto *profileControls = new QWidget(profile);
    auto *controlsLayout = row(profileControls, 12);
    const bool hasProfile = !model->profileBase64().isEmpty();
    QAbstractButton *chooseProfile = hasProfile
        ? static_cast<QAbstractButton *>(new BrandSecondaryButton(GitSetupCard::tr("Replace"), false, profileControls))
        : new BrandButton(GitSetupCard::tr("Choose the .mobileprovision file"), BrandButtonStyle {}, profileControls);
    connect(chooseProfile, &QAbstractButton::clicked, this, [this, model] {
        chooseFile(GitSetupCard::tr("Choose the provisioning profile"),
            {GitSetupCard::tr("Provisioning profiles (*.mobileprovision *.provisionprofile)"), GitSetupCard::tr("All files (*)")},
            [model](const QString &path) { model->importProfile(path); });
    });
    controlsLayout->addWidget(chooseProfile);
    auto *portal = new PlainTextButton(GitSetupCard::tr("Open the developer portal"), TextStyle::caption,
        BrandPalette::brandViolet, std::nullopt, profileControls);
    connect(portal, &QAbstractButton::clicked, this, [] { UrlOpener::open(developerProfilesPage); });
    controlsLayout->addWidget(portal);
    // Takes up the spare width, so the button and the link stay together at the left.
    controlsLayout->addStretch();
    profile->add(profileControls);
    if (hasProfile) {
        // Falls back in steps: the profile's own name, then the name of the file, then a general
        // word. With an empty profile name and a file called Shop.mobileprovision, the line shows
        // the file name.
        const QString name = !model->profileName().isEmpty() ? model->profileName()
                                                              : model->profileFileName().value_or(GitSetupCard::tr("Profile"));
        profile->add(line(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, name, TextStyle::caption, profile));
    }
    layout->addWidget(profile);
    // There is one error text for the whole section, so it goes below both steps and is not tied
    // to either one.
    if (const auto error = model->signingError())
        layout->addWidget(KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, section));
    layout->addWidget(KitLabels::wrapping(
        GitSetupCard::tr("Both files are pushed to GitHub encrypted, and kept here so you never have to find them again. "
                         "The certificate is shared by every project; the profile belongs to this app."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, section));
    return section;
}

QVBoxLayout *GitSetupCardWidget::keystoreSection(QWidget *card)
{
    // The header row offers what can be done with the keystore now, and the password and alias
    // fields follow only if one is held. As with keyRow(), the caller must add the returned layout
    // to the layout of `card`.
    GitSetupCard *model = m_model;
    // Laid out in the card's own layout for the same reason as the key row.
    auto *layout = new QVBoxLayout();
    layout->setSpacing(8);
    auto *headerLayout = new QHBoxLayout();
    headerLayout->setSpacing(8);
    auto *titles = new QWidget(card);
    auto *titlesLayout = column(titles, 2);
    titlesLayout->addWidget(KitLabels::make(GitSetupCard::tr("Upload keystore"), TextStyle::callout,
        BrandPalette::textSecondary, std::nullopt, titles));
    // With a known file name the seal and the name are shown; without one, the model's status line
    // explains the situation.
    if (const auto name = model->keystoreFileName())
        titlesLayout->addWidget(line(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen, *name, TextStyle::caption, titles));
    else
        titlesLayout->addWidget(KitLabels::wrapping(model->keystoreStatusLine(), TextStyle::caption,
            BrandPalette::textTertiary, std::nullopt, titles));
    headerLayout->addWidget(titles, 1);
    // Judged by the stored content and not by the file name above. It decides between Create and
    // Import or Replace, and whether the fields below exist.
    const bool hasKeystore = !model->keystoreBase64().isEmpty();
    // Tested first, so while a keystore is being made the spinner stands in for the buttons and
    // neither a second creation nor an import can be started from this row.
    if (model->isCreatingKeystore()) {
        headerLayout->addWidget(new Spinner(12, card));
    } else if (model->keyringDoubt() && !hasKeystore) {
        // The keyring could not show what is kept: no new keystore is offered until it answers,
        // only Unlock (or Try Again); the card reads again by itself once it does.
        const SecretStore::Status why = *model->keyringDoubt();
        auto *unlock = new BrandSecondaryButton(KeyringDoubt::actionTitle(why), false, card);
        unlock->setObjectName(QStringLiteral("unlockKeyring"));
        CapsuleLayout::byCapsule(unlock);
        connect(unlock, &QPushButton::clicked, model, [model, why] {
            // The action is a coroutine whose result is not used here, hence the empty callback.
            // Passing the model as context ties that callback to the model's lifetime.
            QCoro::connect(KeyringDoubt::act(why), model, [](SecretStore::Status) {});
        });
        headerLayout->addWidget(unlock);
    } else {
        // Create is left out once a keystore is held, so from this row it can be exchanged only by
        // choosing a file.
        if (!hasKeystore) {
            auto *create = new BrandSecondaryButton(GitSetupCard::tr("Create"), false, card);
            CapsuleLayout::byCapsule(create);
            connect(create, &QPushButton::clicked, model, [model] { model->createKeystore(); });
            headerLayout->addWidget(create);
        }
        // One button serves both cases: the title tells the user whether a keystore is about to be
        // exchanged, while the handler is importKeystore() either way.
        auto *import = new BrandSecondaryButton(hasKeystore ? GitSetupCard::tr("Replace") : GitSetupCard::tr("Import"), false, card);
        import->setObjectName(QStringLiteral("importKeystore"));
        CapsuleLayout::byCapsule(import);
        connect(import, &QPushButton::clicked, this, [this, model] {
            chooseFile(GitSetupCard::tr("Choose your upload keystore"), KeystoreFileDocument::nameFilters(),
                [model](const QString &path) { model->importKeystore(path); });
        });
        headerLayout->addWidget(import);
    }
    layout->addLayout(headerLayout);
    // Passwords and alias describe a particular keystore, so without one there is nothing to fill
    // in and no check result to show.
    if (hasKeystore) {
        layout->addWidget(field(QStringLiteral("storePassword"), GitSetupCard::tr("Keystore password"), model->storePassword(),
            GitSetupCard::tr("The password you set when creating it"),
            [model](const QString &text) { model->setStorePassword(text); }, card, true, true));
        layout->addWidget(field(QStringLiteral("keystoreAlias"), GitSetupCard::tr("Key alias"), model->keyAlias(),
            QStringLiteral("upload"), [model](const QString &text) { model->setKeyAlias(text); }, card));
        layout->addWidget(field(QStringLiteral("keyPassword"), GitSetupCard::tr("Key password"), model->keyPassword(),
            GitSetupCard::tr("Leave empty if it's the same as the keystore password"),
            [model](const QString &text) { model->setKeyPassword(text); }, card, true, true));
        // Only wrongPassword is red. The three results in orange mean that the password could not
        // be tried, so it is neither confirmed nor refused and the user is asked to make sure. Any
        // result not named in this chain adds no line.
        if (model->keystoreCheck() == KeystoreCheck::Result::opens)
            layout->addWidget(line(QStringLiteral("checkmark.circle.fill"), BrandPalette::systemGreen,
                GitSetupCard::tr("Password is right."), TextStyle::caption, card));
        else if (model->keystoreCheck() == KeystoreCheck::Result::wrongPassword)
            layout->addWidget(line(QStringLiteral("xmark.octagon.fill"), BrandPalette::systemRed,
                GitSetupCard::tr("That password doesn't open this keystore."), TextStyle::caption, card));
        else if (model->keystoreCheck() == KeystoreCheck::Result::tooManyRounds)
            layout->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
                GitSetupCard::tr("This keystore asks for more password rounds than are checked here, so its password wasn't checked. "
                                 "Make sure it's right."),
                TextStyle::caption, card));
        else if (model->keystoreCheck() == KeystoreCheck::Result::nestedTooDeep)
            layout->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
                GitSetupCard::tr("This keystore's parts are nested inside each other deeper than any tool writes them, "
                                 "so its password wasn't checked. Make sure it's right."),
                TextStyle::caption, card));
        else if (model->keystoreCheck() == KeystoreCheck::Result::needsLegacyProvider)
            layout->addWidget(line(QStringLiteral("exclamationmark.triangle.fill"), BrandPalette::systemOrange,
                GitSetupCard::tr("This keystore uses the older encryption, and OpenSSL's legacy provider that opens it isn't "
                                 "installed on this computer, so its password wasn't checked. Make sure it's right."),
                TextStyle::caption, card));
    }
    // Stands outside the block for a held keystore, so an error is visible even when there is no
    // keystore at all.
    if (const auto error = model->keystoreError())
        layout->addWidget(KitLabels::wrapping(*error, TextStyle::caption, BrandPalette::systemRed, std::nullopt, card));
    return layout;
}

// --- Local packages and build details ------------------------------------------------------------

QWidget *GitSetupCardWidget::localPackagesCard()
{
    // One row per package: the folder name and path on the left, and on the right a menu that
    // links the package to a repository.
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    card->addWidget(new CardHeader(GitSetupCard::tr("Local Swift packages"), QStringLiteral("shippingbox"), false, card));
    card->addWidget(KitLabels::wrapping(model->localPackagesExplanation(), TextStyle::caption, BrandPalette::textSecondary,
        std::nullopt, card));
    const QList<LocalPackageLink> packages = model->localPackages();
    // Counts by index because linkPackage() identifies a package by its position. The handlers
    // keep that number, so the rows fit the model only while its list has the same order; a
    // changed list needs new rows.
    for (qsizetype index = 0; index < packages.size(); ++index) {
        const LocalPackageLink &link = packages[index];
        auto *package = new QWidget(card);
        auto *packageLayout = column(package, 4);
        auto *top = new QWidget(package);
        auto *topLayout = row(top, 12);
        auto *names = new QWidget(top);
        auto *namesLayout = column(names, 1);
        namesLayout->addWidget(KitLabels::make(link.folderName(), TextStyle::callout, BrandPalette::textPrimary, std::nullopt, names));
        auto *path = middleElided(link.relativePath, TextStyle::caption2, BrandPalette::textTertiary, names);
        // Starts from the label's own font and replaces only the family, so the size of the
        // caption style is kept. The style hint lets Qt find another fixed-width font where no
        // family has this name.
        QFont mono = path->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        path->setFont(mono);
        namesLayout->addWidget(path);
        topLayout->addWidget(names, 1);
        auto *menu = new BrandMenuField(QString(), top);
        menu->setMaximumWidth(260);
        menu->setMinimumWidth(180);
        menu->setCompact(true);
        // An empty repository name means the package is not linked, and the field then shows a
        // prompt in its place.
        menu->setValue(link.repoFullName.isEmpty() ? GitSetupCard::tr("Choose a repository") : link.repoFullName,
            link.repoFullName.isEmpty());
        // Passing no repository is how an existing link is removed.
        connect(menu->menu()->addAction(GitSetupCard::tr("Not set")), &QAction::triggered, model,
            [model, index] { model->linkPackage(index, std::nullopt); });
        // Each package gets a full menu of its own, and each action holds a copy of its repository
        // because the loop's reference ends here. With 3 packages and 40 repositories that makes 3
        // × 41 = 123 actions, counting "Not set".
        for (const GitHubRepo &repo : model->repos()) {
            connect(menu->menu()->addAction(repo.fullName), &QAction::triggered, model,
                [model, index, repo] { model->linkPackage(index, repo); });
        }
        topLayout->addWidget(menu);
        packageLayout->addWidget(top);
        // An empty note adds no label, so the row keeps no gap for it. The note is orange while a
        // repository is still to be chosen and quiet once the package is linked.
        if (const QString note = GitSetupCard::packageNote(link); !note.isEmpty())
            packageLayout->addWidget(KitLabels::wrapping(note, TextStyle::caption2,
                link.repoFullName.isEmpty() ? BrandPalette::systemOrange : BrandPalette::textSecondary, std::nullopt, package));
        card->addWidget(package);
    }
    return card;
}

QWidget *GitSetupCardWidget::buildDetailsCard()
{
    // The header row is always built and works as the switch; the fields are created only while
    // the model says the details are open.
    GitSetupCard *model = m_model;
    auto *card = new GlassCard(16, 16, m_content);
    auto *toggle = new RowButton(card);
    toggle->setToolTip(model->showAdvanced() ? GitSetupCard::tr("Hide the build details") : GitSetupCard::tr("Edit the build details"));
    auto *toggleLayout = row(toggle, 8);
    toggleLayout->addWidget(new SymbolIcon(model->showAdvanced() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
        BrandPalette::textSecondary, 11, toggle));
    auto *title = new CardHeader(GitSetupCard::tr("Build details"), QStringLiteral("wrench.and.screwdriver"), false, toggle);
    // Lets clicks on the title go to the row button underneath. Otherwise the header widget, which
    // covers most of the row, would be the one to receive them.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggleLayout->addWidget(title, 1);
    toggle->setCursor(Qt::PointingHandCursor);
    // Reads the state at the time of the click and flips it, so the handler does not depend on
    // what was shown when the card was built.
    connect(toggle, &QAbstractButton::clicked, model, [model] { model->setShowAdvanced(!model->showAdvanced()); });
    card->addWidget(toggle);
    // A closed card holds no fields at all, so they are missing from the widget tree and not
    // merely hidden.
    if (!model->showAdvanced())
        return card;

    auto *fields = new QWidget(card);
    auto *layout = column(fields, 12);
    layout->setContentsMargins(0, 4, 0, 0);
    // Captures by reference, which works because it is called only within this method. The menu
    // handlers it creates live longer and therefore take copies of the model pointer, the project
    // and the platform flag.
    auto subProjectPicker = [&](const QString &caption, const QList<RepoProjectScanner::SubProject> &projects,
                                const std::optional<RepoProjectScanner::SubProject> &chosen, bool android) {
        auto *picker = new BrandMenuField(caption, fields);
        // With no project chosen the field gets an empty value next to its caption, and picking an
        // entry then calls the setter for the platform given by the flag.
        picker->setValue(chosen ? GitSetupCard::subProjectLabel(*chosen) : QString(), !chosen);
        for (const auto &project : projects) {
            connect(picker->menu()->addAction(GitSetupCard::subProjectLabel(project)), &QAction::triggered, model,
                [model, project, android] {
                    if (android)
                        model->setAndroidProject(project);
                    else
                        model->setIosProject(project);
                });
        }
        layout->addWidget(picker);
    };
    const QList<ReleasePlatform> platforms = model->platforms();
    // Tested separately from Android and not as an alternative, so a project for both platforms
    // shows both groups, with iOS first.
    if (platforms.contains(ReleasePlatform::ios)) {
        // A choice makes sense from two projects up; with none or one the picker is left out and
        // the fields below are shown directly.
        if (model->iosProjects().size() > 1)
            subProjectPicker(GitSetupCard::tr("Xcode project"), model->iosProjects(), model->iosProject(), false);
        layout->addWidget(field(QStringLiteral("scheme"), GitSetupCard::tr("Scheme"), model->scheme(), QStringLiteral("MyApp"),
            [model](const QString &text) { model->setScheme(text); }, fields));
        layout->addWidget(field(QStringLiteral("bundleID"), GitSetupCard::tr("Bundle ID"), model->bundleID(),
            QStringLiteral("com.example.app"), [model](const QString &text) { model->setBundleID(text); }, fields));
        // The hint for this field comes from the model, unlike its neighbours, whose hints are
        // fixed sample values.
        layout->addWidget(field(QStringLiteral("teamID"), GitSetupCard::tr("Team ID"), model->teamID(),
            model->teamIDPlaceholder(), [model](const QString &text) { model->setTeamID(text); }, fields));
        layout->addWidget(field(QStringLiteral("xcodeVersion"), GitSetupCard::tr("Xcode version"), model->xcodeVersion(),
            QStringLiteral("26.0"), [model](const QString &text) { model->setXcodeVersion(text); }, fields));
        layout->addWidget(field(QStringLiteral("exportMethod"), GitSetupCard::tr("Export method"), model->exportMethod(),
            QStringLiteral("app-store-connect"), [model](const QString &text) { model->setExportMethod(text); }, fields));
    }
    if (platforms.contains(ReleasePlatform::android)) {
        // The same threshold as for Xcode projects: a single Gradle module needs no picker. The
        // last argument sends the choice to setAndroidProject().
        if (model->androidProjects().size() > 1)
            subProjectPicker(GitSetupCard::tr("Gradle module"), model->androidProjects(), model->androidProject(), true);
        layout->addWidget(field(QStringLiteral("moduleGradlePath"), GitSetupCard::tr("Gradle module path"),
            model->moduleGradlePath(), QStringLiteral(":app"),
            [model](const QString &text) { model->setModuleGradlePath(text); }, fields));
        layout->addWidget(field(QStringLiteral("packageName"), GitSetupCard::tr("Package name"), model->packageName(),
            QStringLiteral("com.example.app"), [model](const QString &text) { model->setPackageName(text); }, fields));
        layout->addWidget(field(QStringLiteral("javaVersion"), GitSetupCard::tr("Java version"), model->javaVersion(),
            QStringLiteral("17"), [model](const QString &text) { model->setJavaVersion(text); }, fields));
        // Edits the same model value as the alias field in the keystore section. Both can be on
        // screen at once, so this one goes by a different name, detailsAlias and not
        // keystoreAlias.
        layout->addWidget(field(QStringLiteral("detailsAlias"), GitSetupCard::tr("Key alias"), model->keyAlias(),
            QStringLiteral("upload"), [model](const QString &text) { model->setKeyAlias(text); }, fields));
    }
    card->addWidget(fields);
    return card;
}
