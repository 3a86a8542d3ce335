#pragma once

#include "app/model/AppPreviewSpec.h"
#include "app/model/DeviceSlot.h"
#include "app/model/LocaleCode.h"
#include "app/publish/AppPreviewCheck.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Project;

// One stored app preview: its facts, thumbnail and problems, conversion to the accepted form and
// removal. The file is the only record; `onChange` tells the card to list its folder again.
class AppPreviewRow : public QObject
{
    Q_OBJECT
public:
    // Re-encodes a preview to the form the stores take and returns the temporary movie it wrote.
    using Converter = std::function<QCoro::Task<QString>(QString source, AppPreviewSpec spec)>;

    // Without `convert`, AppPreviewConverter does the conversion.
    AppPreviewRow(QString url, AppPreviewSpec spec, std::function<void()> onChange, Converter convert = {},
        QObject *parent = nullptr);

    const QString &url() const { return m_url; }
    QString fileName() const;
    const std::optional<VideoFacts> &facts() const { return m_facts; }
    const QImage &thumbnail() const { return m_thumbnail; }
    bool converting() const { return m_converting; }
    const std::optional<QString> &convertError() const { return m_convertError; }

    QList<AppPreviewCheck::Problem> problems() const;
    // "20 s · 886×1920 · 40 MB" once the facts are read.
    std::optional<QString> factsLine() const;
    bool isReady() const;
    bool showsConvert() const;
    QString convertHelp() const;

    // Reads the facts and the thumbnail (in the background).
    QCoro::Task<void> load();
    // Re-encodes the preview and puts the result in its place.
    QCoro::Task<void> convert();
    void remove();

Q_SIGNALS:
    void changed();

private:
    QString m_url;
    AppPreviewSpec m_spec;
    std::function<void()> m_onChange;
    Converter m_convert;
    std::optional<VideoFacts> m_facts;
    QImage m_thumbnail;
    bool m_converting = false;
    std::optional<QString> m_convertError;
    int m_loads = 0; // a newer load wins over an older one still running
};

// The previews of one device and language: up to three, added by drop or open panel after the
// preview check, each shown as an AppPreviewRow.
class AppPreviewCard : public QObject
{
    Q_OBJECT
public:
    struct Refusal
    {
        QString name;
        QStringList reasons;
        friend bool operator==(const Refusal &, const Refusal &) = default;
    };

    using VaultScheduler = std::function<void(const std::shared_ptr<Project> &)>;

    // `scheduleVault` queues the project's vault upload after the card changed its files;
    // `convert` is handed to the card's rows.
    AppPreviewCard(DeviceSlot slot, AppPreviewSpec spec, std::shared_ptr<Project> project, LocaleCode locale,
        VaultScheduler scheduleVault, AppPreviewRow::Converter convert = {}, QObject *parent = nullptr);

    const DeviceSlot &slot() const { return m_slot; }
    const AppPreviewSpec &spec() const { return m_spec; }
    const LocaleCode &locale() const { return m_locale; }
    const AppPreviewRow::Converter &converter() const { return m_convert; }
    int refresh() const { return m_refresh; }
    bool importing() const { return m_importing; }
    const QList<Refusal> &refused() const { return m_refused; }

    // The listed previews (mov, mp4, m4v), sorted by name.
    QStringList files() const;
    // "2 of 3".
    QString countText() const;
    bool canChoose() const;
    bool showsDropHint() const;

    // Checks and stores the files, up to the room left; ignored while an import runs or when
    // the card is full. Each refused file gets an entry with its reasons.
    QCoro::Task<void> addPreviews(QList<QString> files, bool fromPicker);

    // After a row changed a file.
    void rowChanged();
    // The refusals of the card this one replaces (same device), until the next import.
    void keepRefused(QList<Refusal> refused);

Q_SIGNALS:
    void changed();

private:
    void bump();

    DeviceSlot m_slot;
    AppPreviewSpec m_spec;
    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    VaultScheduler m_scheduleVault;
    AppPreviewRow::Converter m_convert;
    int m_refresh = 0;
    bool m_importing = false;
    QList<Refusal> m_refused;
};

// The App Previews section of the Screenshots tab: a card per device that takes previews, and
// the Play Store's video link while Google Play is on for the project.
class AppPreviewSection : public QObject
{
    Q_OBJECT
public:
    static QString collapsedKey() { return QStringLiteral("screenshots.appPreviews.collapsed"); }

    struct Services
    {
        // Queues the project's vault upload after a preview changed (VaultSync by default).
        AppPreviewCard::VaultScheduler scheduleVault;
        // Re-encodes a preview (AppPreviewConverter by default).
        AppPreviewRow::Converter convert;
    };

    AppPreviewSection(std::shared_ptr<Project> project, LocaleCode locale, QList<DeviceSlot> slots,
        Services services = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const LocaleCode &locale() const { return m_locale; }
    // New inputs from the tab; the cards are made again when the devices or the language change.
    void setInputs(const LocaleCode &locale, const QList<DeviceSlot> &slots);

    // The slots that take previews, with their spec, in slot order.
    static QList<std::pair<DeviceSlot, AppPreviewSpec>> specs(const QList<DeviceSlot> &slots);
    QList<std::pair<DeviceSlot, AppPreviewSpec>> specs() const { return specs(m_slots); }
    bool isVisible() const;
    bool showsAndroidRow() const;
    bool isCollapsed() const;
    void setCollapsed(bool collapsed);
    // "Optional · <flag> <name>".
    QString caption() const;
    static QString intro();

    const QList<AppPreviewCard *> &cards() const { return m_cards; }

Q_SIGNALS:
    void changed();
    // The cards were made again.
    void cardsChanged();

private:
    void rebuildCards();

    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    QList<DeviceSlot> m_slots;
    Services m_services;
    QList<AppPreviewCard *> m_cards;
};

// "Optional · <flag> <name>" for a section header.
QString optionalLanguageCaption(const LocaleCode &locale);
