#include "app/ui/listing/ListingForms.h"

#include "app/model/Project.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/listing/IconCards.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/listing/ListingURLs.h"
#include "app/ui/listing/PlayVideoField.h"
#include "app/ui/listing/TVPrivacyPolicyField.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

LocalizedFieldRow::Settings row(Listing::Field field, PlatformFamily family, const LocaleCode &locale,
    const LocaleCode &defaultLocale, bool bothStores, bool multiline = false, int height = 0,
    std::optional<QString> hint = std::nullopt, bool dictation = false, bool follows = true)
{
    return {field, family, locale, defaultLocale, bothStores, multiline, height, std::move(hint), dictation, follows};
}

QWidget *identityHeader(QWidget *accessory, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FormHeader(QStringLiteral("Identity"), QStringLiteral("tag"), header));
    layout->addSpacing(8);
    layout->addStretch(1);
    if (accessory)
        layout->addWidget(accessory);
    return header;
}

} // namespace

QList<LocalizedFieldRow::Settings> ListingFormWidget::rowSettings(PlatformFamily family, const Project &project,
    const LocaleCode &locale, const LocaleCode &defaultLocale, bool deviceHasOwnCopy)
{
    const bool both = project.hasApplePlatforms() && project.hasGooglePlatforms();
    using F = Listing::Field;
    if (family == PlatformFamily::apple) {
        const bool follows = !deviceHasOwnCopy;
        return {row(F::name, family, locale, defaultLocale, both), row(F::subtitle, family, locale, defaultLocale, both),
            row(F::promotionalText, family, locale, defaultLocale, false, true, 70,
                QStringLiteral("Appears above your description on the App Store. You can change it anytime without "
                               "submitting a new version."),
                false, follows),
            row(F::fullDescription, family, locale, defaultLocale, both, true, 220, std::nullopt, false, follows),
            row(F::keywords, family, locale, defaultLocale, both, false, 0,
                QStringLiteral("Comma-separated. Influences App Store search rankings."), false, follows)};
    }
    return {row(F::name, family, locale, defaultLocale, both),
        row(F::shortDescription, family, locale, defaultLocale, both, true, 72, std::nullopt, true),
        row(F::fullDescription, family, locale, defaultLocale, both, true, 260)};
}

bool ListingFormWidget::showsTVPrivacyCard(const Project &project, const Listing &listing)
{
    return project.platforms().contains(TargetPlatform::tvos) || listing.tvPrivacyPolicy.has_value();
}

ListingFormWidget::ListingFormWidget(PlatformFamily family, ListingFormContext context, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
{
    setObjectName(family == PlatformFamily::apple ? QStringLiteral("appStoreListingForm")
                                                  : QStringLiteral("playStoreListingForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const QList<LocalizedFieldRow::Settings> rows = rowSettings(
        family, *context.project, context.locale, context.defaultLocale, context.deviceHasOwnCopy);
    const auto addRow = [this, &context](FormCard *card, const LocalizedFieldRow::Settings &settings) {
        auto *widget = new LocalizedFieldRowWidget(LocalizedFieldRow(settings), context.listing, card);
        card->addWidget(widget);
        m_syncs.append([widget] { widget->sync(); });
    };
    const auto card = [this, column](const QString &title, const QString &icon) {
        auto *made = new FormCard(new FormHeader(title, icon), this);
        column->addWidget(made);
        return made;
    };
    const auto perRelease = [](FormCard *target, const QString &text) {
        QLabel *label = KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, target);
        target->addWidget(label);
    };
    const auto urls = [this, &context, &card] {
        auto *urlCard = card(QStringLiteral("URLs"), QStringLiteral("link"));
        auto *widget = new ListingURLsWidget(context.listing, context.locale, urlCard);
        urlCard->addWidget(widget);
        m_syncs.append([widget] { widget->sync(); });
    };

    auto *identity = new FormCard(identityHeader(context.aiAccessory, this), this);
    column->addWidget(identity);
    addRow(identity, rows.at(0));
    addRow(identity, rows.at(1));
    if (family == PlatformFamily::apple) {
        auto *texts = card(QStringLiteral("Promotional Text, Description & Keywords"), QStringLiteral("text.alignleft"));
        for (int i = 2; i < rows.size(); ++i)
            addRow(texts, rows.at(i));
        auto *icon = card(QStringLiteral("App Icon"), QStringLiteral("app.badge"));
        auto *iconCard = new AppStoreIconCardWidget(
            new AppStoreIconCard(context.project, context.projectFolder, context.scheduleVault), icon);
        icon->addWidget(iconCard);
        m_syncs.append([iconCard] { iconCard->sync(); });
        urls();
        if (showsTVPrivacyCard(*context.project, context.listing.get())) {
            auto *tv = card(QStringLiteral("Apple TV Privacy Policy"), QStringLiteral("appletv"));
            auto *model = new TVPrivacyPolicyField(
                context.listing, context.project->name(), context.project->brief(), context.locale, context.defaultLocale);
            auto *field = new TVPrivacyPolicyFieldWidget(model, tv);
            tv->addWidget(field);
            m_syncs.append([field] { field->sync(); });
        }
        perRelease(card(QStringLiteral("Per-release fields"), QStringLiteral("shippingbox")),
            QStringLiteral("What's New lives on each Release, and so can a release's own Promotional Text. Switch to the "
                           "What's New tab to edit them."));
    } else {
        auto *full = card(QStringLiteral("Full description"), QStringLiteral("text.alignleft"));
        addRow(full, rows.at(2));
        auto *video = card(QStringLiteral("Preview Video"), QStringLiteral("play.rectangle"));
        auto *videoField
            = new PlayVideoFieldWidget(PlayVideoField(context.locale, context.defaultLocale), context.listing, video);
        video->addWidget(videoField);
        m_syncs.append([videoField] { videoField->sync(); });
        auto *icon = card(QStringLiteral("App Icon"), QStringLiteral("app.badge"));
        auto *playIcon = new PlayIconCardWidget(
            new PlayIconCard(context.project, context.projectFolder, context.scheduleVault), icon);
        icon->addWidget(playIcon);
        m_syncs.append([playIcon] { playIcon->sync(); });
        auto *graphic = card(QStringLiteral("Feature Graphic"), QStringLiteral("rectangle.fill.on.rectangle.fill"));
        auto *graphicCard = new FeatureGraphicCardWidget(
            new FeatureGraphicCard(context.project, context.locale, context.projectFolder, context.scheduleVault),
            context.featureGraphicGenerator,
            graphic);
        graphic->addWidget(graphicCard);
        m_syncs.append([graphicCard] { graphicCard->sync(); });
        urls();
        perRelease(card(QStringLiteral("Per-release fields"), QStringLiteral("shippingbox")),
            QStringLiteral("Release notes (\"What's New\") live on each Release — switch to the What's New tab to edit them."));
    }
}

void ListingFormWidget::sync()
{
    for (const auto &sync : m_syncs)
        sync();
}
