#pragma once

#include "app/ai/ListingGenerator.h"
#include "app/core/SecretRead.h"
#include "app/model/AppleDevice.h"
#include "app/model/Listing.h"
#include "app/ui/kit/AlertPresenter.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The Listing tab of the project editor: one language and one store at a time, and for App Store
// projects on several Apple devices the device whose copy is edited. Every edit goes straight into
// the project's listing; the tab keeps only view state. It also runs the AI generation of a whole
// language's listing from the project's brief.
class ListingTab : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        // Writes a listing: app name, brief, language code (ListingGenerator with 3 attempts by default).
        std::function<QCoro::Task<ListingGenerator::Generated>(QString, QString, QString)> generate;
        // Whether an AI provider can take a request (AIClient::isReady by default): ready, none,
        // or the keyring cannot tell whether the user's token is kept.
        std::function<SecretPresence()> aiReady;
        // The folder that holds the project's files (ProfileStore::projectFolder by default).
        QString projectFolder;
        // Queues the project's vault upload after every change the tab makes (VaultSync by default;
        // it waits for the edits to pause).
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault;
        // Opens the settings at their AI page (AISettingsOpener by default).
        std::function<void()> openAISettings;
    };

    explicit ListingTab(std::shared_ptr<Project> project, Services services = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const Services &services() const { return m_services; }

    const LocaleCode &locale() const { return m_locale; }
    void setLocale(const LocaleCode &locale);
    PlatformFamily family() const { return m_family; }
    void setFamily(PlatformFamily family);
    AppleDevice pickedAppleDevice() const { return m_pickedAppleDevice; }
    void setPickedAppleDevice(AppleDevice device);
    bool generating() const { return m_generating; }
    const std::optional<QString> &genError() const { return m_genError; }
    bool confirmingRegenerate() const { return m_confirmingRegenerate; }
    bool showingAI() const { return m_showingAI; }
    void setShowingAI(bool showing);
    // The AI's readiness as last read: when the brief sheet opens, and again whenever the
    // keyring's answer changes while it is open (so an unlock brings the sheet back by itself).
    bool aiReady() const { return m_aiReadiness.isFound(); }
    // Why the keyring cannot tell whether the user's token is kept, or `noKeyring` when none can
    // be kept as there is no keyring yet; none while it answers.
    std::optional<SecretStore::Status> aiKeyringDoubt() const;
    // The line the brief sheet shows while the AI cannot take a request; empty while it can.
    QString aiNotReadyText() const;
    // Unlock or Try Again for the keyring the AI's token waits on.
    void actOnAIKeyring();
    // No AI can write: no included AI is served and no token is kept (the keyring answers). The
    // step is pasting a token in Settings → AI, which `openAISettings` opens.
    bool aiNeedsToken() const;
    void openAISettings();
    // Reads the AI's readiness again while the brief sheet is open (the user may have pasted a
    // token in the settings meanwhile).
    void lookAgainAtAI();

    // Derived values.
    QList<AppleDevice> projectAppleDevices() const;
    AppleDevice shownAppleDevice() const;
    bool showsStorePicker() const;
    bool showsDeviceCard() const;
    // The App Store form's listing: the shown device's view of the listing, and its write-back.
    Listing appStoreListing() const;
    void setAppStoreListing(const Listing &edited);
    Listing playListing() const;
    void setPlayListing(const Listing &edited);
    bool deviceHasOwnCopy() const;
    // The brief the AI writes from; kept with the project.
    void setBrief(const QString &brief);
    // The devices the publish bar hands the publish sheet.
    QSet<TargetPlatform> publishDevices() const;
    // The caption of the device card.
    QString deviceCaption() const;

    // "Same as iPhone and iPad" on the shown device. Turning it on drops the device's own texts;
    // when they differ from the shared ones the answer is the question to ask first (its button 0
    // confirms through `useSharedCopy`).
    std::optional<Alert> setSameAsIPhone(bool same);
    void useSharedCopy();

    // The AI flow.
    bool hasCopyInLocale() const;
    void openAIBrief();
    // The brief sheet's "Fill with AI": closes it and starts at once, or asks first (the
    // answer's "Replace" runs `generate`).
    void requestGeneration();
    Alert regenerateQuestion() const;
    void answerRegenerate(bool replace);
    QCoro::Task<void> generate();

    static QString localeMenuRow(const LocaleCode &locale);
    static QString appleDeviceMenuRow(AppleDevice device);
    // The Apple devices platforms ship to, in device order.
    static QList<AppleDevice> appleDevicesOf(const QList<TargetPlatform> &platforms);

Q_SIGNALS:
    void changed();
    // The brief sheet opens (showingAI turned on) or the replace question is to be asked.
    void briefRequested();
    void regenerateQuestionRequested();

private:
    void localesChanged();
    // Every listing edit ends here: the project takes the listing and its vault copy follows.
    void storeListing(const Listing &listing);
    void scheduleVault();
    void readAIReadiness();

    std::shared_ptr<Project> m_project;
    Services m_services;
    LocaleCode m_locale;
    PlatformFamily m_family;
    AppleDevice m_pickedAppleDevice = AppleDevice::iphone;
    bool m_generating = false;
    std::optional<QString> m_genError;
    // The generation failed because the keyring could not tell whether the token is kept.
    bool m_genErrorFromKeyring = false;
    bool m_confirmingRegenerate = false;
    bool m_showingAI = false;
    SecretPresence m_aiReadiness = SecretPresence::none();
    // At that reading: no token, and no keyring yet to keep one in.
    bool m_aiNoKeyring = false;
};
