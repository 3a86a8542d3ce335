#pragma once

#include "app/ui/listing/FeatureGraphicCard.h"
#include "app/ui/parts/LocalizedFieldRow.h"

#include <QWidget>
#include <functional>
#include <memory>

class Project;

// What both store forms are built from.
struct ListingFormContext
{
    std::shared_ptr<Project> project;
    ListingBinding listing; // for the App Store: the shown Apple device's view
    LocaleCode locale;
    LocaleCode defaultLocale;
    QString projectFolder;
    QWidget *aiAccessory = nullptr; // the "Fill with AI" control of the Identity card
    bool deviceHasOwnCopy = false; // App Store only
    FeatureGraphicGeneratorOpener featureGraphicGenerator;
    std::function<void(const std::shared_ptr<Project> &)> scheduleVault;
};

// The App Store or Google Play form of one language: a column of cards (identity, texts, media,
// URLs, per-release note). The forms keep no state: every edit goes through the binding.
class ListingFormWidget : public QWidget
{
    Q_OBJECT
public:
    ListingFormWidget(PlatformFamily family, ListingFormContext context, QWidget *parent = nullptr);

    PlatformFamily family() const { return m_family; }
    // Shows the listing as it is now (after an edit elsewhere).
    void sync();
    // Whether the App Store form shows the Apple TV privacy card.
    static bool showsTVPrivacyCard(const Project &project, const Listing &listing);
    // The row settings of a form, in the order the form shows them.
    static QList<LocalizedFieldRow::Settings> rowSettings(
        PlatformFamily family, const Project &project, const LocaleCode &locale, const LocaleCode &defaultLocale,
        bool deviceHasOwnCopy);

private:
    PlatformFamily m_family;
    QList<std::function<void()>> m_syncs;
};
