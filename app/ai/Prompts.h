#pragma once

#include <QString>
#include <QStringList>

// The fixed texts of every AI prompt, byte for byte, with the values each one takes.
namespace Prompts {

struct ListingLimits
{
    int name = 0;
    int subtitle = 0;
    int shortDescription = 0;
    int fullDescription = 0;
    int keywords = 0;
    int promotionalText = 0;
};

QString listingSystem(const QString &language, const ListingLimits &limits);
// An empty app name is sent as "(unspecified)".
QString listingUser(const QString &appName, const QString &language, const QString &trimmedBrief);

QString translatorSystem();
QString translatorUser(const QString &sourceName, const QString &targetName, const QString &items);

QString headlineSystem(const QString &language);
QString headlineUser(const QString &appName, const QString &description, const QString &language);

QString promoSystem(const QString &language, int limit);
// The store description and what's new come already shortened.
QString promoUser(const QString &appName, const QString &about, const QString &storeDescriptionStart,
    const QString &version, const QString &whatsNewStart);
QString promoLengthNote(qsizetype count, int limit);

QString tvPrivacySystem(const QString &language);
// Each section appears only when its value is not empty.
QString tvPrivacyUser(const QString &appName, const QString &trimmedDescription, const QString &url,
    const QString &pageText, const QString &trimmedDraft);

// Troubleshooting advice on the on-device model.
QString adviceInstructions();
QString adviceIntro();
QString adviceErrorHeading();
QString adviceFactsHeading();
QString adviceNoFacts();
QString adviceClosing();
QString adviceCauseGuide();
QString adviceStepsGuide();
QString adviceActionGuide();
QString adviceDetailGuide();
// The verified facts of each known issue, in table order.
QStringList knownIssueFacts();

} // namespace Prompts
