#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/TargetPlatform.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Project;

// The languages sorted by their names in the user's language, compared code unit by code unit
// (not collated); a code without a name sorts by its text. What projects store as `locales`.
void sortLocalesByDisplayName(QList<LocaleCode> &locales);
// The raw values of the platforms, one per member, in the set's order (callers that report the
// list sort it).
QStringList platformRawValues(const QSet<TargetPlatform> &platforms);

// The new-project sheet's state, page by page: name, logo and description; platforms; languages;
// identifiers and domain; screenshot style. Nothing is stored before `create`, which builds the
// project, hands it to `onCreate` and closes the sheet. Main thread.
class NewProjectWizard : public QObject
{
    Q_OBJECT
public:
    enum class Step { basics, platforms, locales, identifiers, style };
    static constexpr int stepCount = 5;
    static std::optional<Step> step(int rawValue);
    static QString title(Step step);

    struct Services
    {
        // Where a project's files go (the active profile's project folder by default).
        std::function<QString(const Project &)> projectFolder;
        // Told when the chosen logo could not be copied (the user-facing text); the project is
        // still created, without an icon.
        std::function<void(const QString &message)> logoFailed;
    };

    NewProjectWizard(std::function<void(std::shared_ptr<Project>)> onCreate, std::function<void()> dismiss,
        Services services = {}, QObject *parent = nullptr);

    Step currentStep() const { return m_step; }
    const QString &name() const { return m_name; }
    const QString &brief() const { return m_brief; }
    const std::optional<QString> &iconSourcePath() const { return m_iconSourcePath; }
    const QString &bundleID() const { return m_bundleID; }
    const QString &packageName() const { return m_packageName; }
    const QString &domain() const { return m_domain; }
    const QSet<TargetPlatform> &platforms() const { return m_platforms; }
    const QSet<LocaleCode> &locales() const { return m_locales; }
    const LocaleCode &defaultLocale() const { return m_defaultLocale; }
    const std::optional<QString> &themeID() const { return m_themeID; }

    void setName(const QString &name);
    void setBrief(const QString &brief);
    void setIconSourcePath(std::optional<QString> path);
    void setBundleID(const QString &value);
    void setPackageName(const QString &value);
    void setDomain(const QString &value);
    void setLocales(const QSet<LocaleCode> &locales);
    void setDefaultLocale(const LocaleCode &locale);
    void setThemeID(std::optional<QString> id);
    void togglePlatform(TargetPlatform platform);

    bool hasApplePlatform() const;
    bool hasGooglePlatform() const;

    bool canContinue() const;
    bool canCreate() const;
    void goNext();
    void goBack();
    // Closes the sheet; nothing is created or kept.
    void cancel();
    // Builds the project from the state, reports "project_created", calls `onCreate` with it and
    // closes the sheet.
    void create();

    // The bare host name in a typed domain ("HTTPS://Example.COM/about" gives "example.com"), or
    // nothing when there is none.
    static std::optional<QString> normalizedDomain(const QString &text);
    // Support, marketing, privacy and terms addresses of a domain; nothing when it does not
    // normalise.
    static std::optional<QStringList> prefillURLs(const QString &domain);

Q_SIGNALS:
    void changed();

private:
    void update();

    std::function<void(std::shared_ptr<Project>)> m_onCreate;
    std::function<void()> m_dismiss;
    Services m_services;
    Step m_step = Step::basics;
    QString m_name;
    QString m_brief;
    std::optional<QString> m_iconSourcePath;
    QString m_bundleID;
    QString m_packageName;
    QString m_domain;
    QSet<TargetPlatform> m_platforms {TargetPlatform::ios};
    QSet<LocaleCode> m_locales {LocaleCode(QStringLiteral("en-US"))};
    LocaleCode m_defaultLocale {QStringLiteral("en-US")};
    std::optional<QString> m_themeID;
};
