#pragma once

#include "app/design/CreativeAssetMaker.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/CreativeAssetSpec.h"
#include "app/model/CreativePlacement.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/ui/kit/WorkPhase.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Project;

// One App Store creative asset (the product page header or the search results image) of one
// language: what the store will get, an imported picture fitted to the slot, the line drawn on
// a generated image, removal, and copying a universal picture to the other slot.
class CreativeAssetCard : public QObject
{
    Q_OBJECT
public:
    CreativeAssetCard(std::shared_ptr<Project> project, LocaleCode locale, CreativePlacement placement,
        std::function<void()> bumpRefresh, QObject *parent = nullptr);

    CreativePlacement placement() const { return m_placement; }
    void setLocale(const LocaleCode &locale);

    // The placement's texts.
    static QString title(CreativePlacement placement);
    static QString subtitle(CreativePlacement placement);
    static QString symbol(CreativePlacement placement);
    static double aspectRatio(CreativePlacement placement);
    static QString cropRatio(CreativePlacement placement);

    std::optional<CreativeAssetStore::Resolved> source() const;
    std::optional<QString> ownFileURL() const;
    std::optional<QString> ownLine() const;
    QString chooseTitle() const; // "Choose…" or "Replace…"
    bool showsRemove() const;
    // The note under an inherited preview; empty when the source is the language's own.
    QString inheritedNote() const;
    std::optional<QString> cropNote() const;
    bool showsUseForBoth() const;
    const std::optional<CreativeAssetSpec::Kind> &lastKind() const { return m_lastKind; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool importing() const { return m_importing; }

    // Decodes, fits and encodes the picture on the thread pool, then stores it.
    QCoro::Task<void> importImage(QString file);
    void remove();
    void useForBoth();
    // Writes the line typed in the card (trimmed; empty removes it).
    void setLine(const QString &line);

Q_SIGNALS:
    void changed();

private:
    QString projectFolder() const;

    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    CreativePlacement m_placement;
    std::function<void()> m_bumpRefresh;
    std::optional<CreativeAssetSpec::Kind> m_lastKind;
    std::optional<QString> m_lastError;
    bool m_importing = false;
};

// The header and search images section of the Screenshots tab: the two cards of the tab's
// language and the AI runs that write their lines (this language, then all the others).
class CreativeAssetSection : public QObject
{
    Q_OBJECT
public:
    static QString collapsedKey() { return QStringLiteral("screenshots.creativeAssets.collapsed"); }
    // Every member left empty is the real one, filled in by the constructor.
    struct Services
    {
        // How the section asks the AI for lines (CreativeAssetMaker::writeCopy).
        std::function<QCoro::Task<QMap<LocaleCode, CreativeAssetMaker::Copy>>(
            const Project &, QList<LocaleCode>, std::optional<CreativeAssetMaker::Approved>)>
            writeCopy;
        // The clock the work buttons' phases run on (the system clock).
        std::shared_ptr<Clock> clock;
        // Queues the project's vault upload after a picture changed (VaultSync).
        std::function<void(const std::shared_ptr<Project> &)> scheduleVault;
    };

    CreativeAssetSection(std::shared_ptr<Project> project, LocaleCode locale, QList<DeviceSlot> slots,
        Services services = {}, QObject *parent = nullptr);

    void setInputs(const LocaleCode &locale, const QList<DeviceSlot> &slots, int refreshToken);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const LocaleCode &locale() const { return m_locale; }
    bool isVisible() const;
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);
    QString caption() const;
    static QString intro();
    int refresh() const { return m_refresh; }
    void bumpRefresh();

    CreativeAssetCard *card(CreativePlacement placement) const;
    // The drawing material of both cards; loaded again when the language or refresh changes.
    const std::optional<CreativeAssetMaker::Art> &art() const { return m_art; }
    void reloadArt();

    WorkPhase makePhase() const { return m_makePhase; }
    WorkPhase applyPhase() const { return m_applyPhase; }
    const std::optional<QString> &makeError() const { return m_makeError; }
    bool canMakeArt() const;
    std::optional<QString> generateDisabledReason() const;
    QString generateHelp() const;
    bool showsApplyToAll() const;
    QString applyCaption() const;
    QList<LocaleCode> otherLocales() const;
    bool hasOwnImages(const QList<LocaleCode> &locales) const;

    // The buttons: each asks first when it would replace the user's own images or lines.
    void generate();
    void applyToAllLanguages();
    bool confirmingReplace() const { return m_confirmingReplace; }
    bool confirmingApplyAll() const { return m_confirmingApplyAll; }
    void answerReplace(bool replace);
    void answerApplyAll(bool replace);

    QCoro::Task<void> runGenerate();
    QCoro::Task<void> runApplyToAll();

    static QString replaceTitle();
    QString replaceMessage() const;
    static QString applyAllTitle();
    static QString applyAllMessage();

Q_SIGNALS:
    void changed();
    // Once when a question starts waiting for its answer (not again while it waits).
    void replaceQuestionRequested();
    void applyAllQuestionRequested();

private:
    QCoro::Task<bool> perform(std::function<QCoro::Task<void>()> work);
    QString projectFolder() const;
    QString languageName(const LocaleCode &code) const;

    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    QList<DeviceSlot> m_slots;
    int m_refreshToken = 0;
    int m_refresh = 0;
    Services m_services;
    CreativeAssetCard *m_header;
    CreativeAssetCard *m_search;
    std::optional<CreativeAssetMaker::Art> m_art;
    WorkPhase m_makePhase = WorkPhase::idle;
    WorkPhase m_applyPhase = WorkPhase::idle;
    std::optional<QString> m_makeError;
    bool m_confirmingReplace = false;
    bool m_confirmingApplyAll = false;
};
