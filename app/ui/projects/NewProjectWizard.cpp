/*
 * Collects the answers of a paged sheet and turns them into a project in a single step. Setters
 * store the raw input and emit `changed`, so a view can ask again whether it may continue or
 * create; trimming and normalising wait until `create`. That method checks the whole state, builds
 * the project, tries to copy the logo, reports the event and finally runs the callbacks. The
 * locale sorting and platform listing helpers are free functions, open to other callers.
 */
#include "app/ui/projects/NewProjectWizard.h"

#include "app/core/Blanks.h"
#include "app/compose/ScreenTheme.h"
#include "app/core/BrevanoError.h"
#include "app/core/ProfileStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/model/Listing.h"
#include "app/model/Project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The logo goes in byte for byte as "icon.<extension>"; throws with the reason when it cannot.
QString copyLogo(const QString &source, const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw BrevanoError(QObject::tr("The logo couldn't be copied into the project, so it was created without an "
                                       "icon. Set one in the project settings."),
            QStringLiteral("could not create the project folder"));
    // The extension is lowered and kept, so "Logo.JPG" is stored as "icon.jpg"; a file without one
    // is stored as "icon.png", whatever its content.
    const QString suffix = QFileInfo(source).suffix().toLower();
    const QString fileName = QStringLiteral("icon.") + (suffix.isEmpty() ? QStringLiteral("png") : suffix);
    const QString target = QDir(folder).filePath(fileName);
    QString reason;
    // `QFile::copy` refuses to overwrite, so an existing target has to go first. If it can't be
    // removed, the copy isn't attempted and that reason is reported.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        reason = QStringLiteral("could not replace the old icon file");
    else if (QFile file(source); !file.copy(target))
        reason = file.errorString();
    if (!reason.isEmpty())
        throw BrevanoError(QObject::tr("The logo couldn't be copied into the project, so it was created without an "
                                       "icon. Set one in the project settings."),
            reason);
    return fileName;
}

} // namespace

void sortLocalesByDisplayName(QList<LocaleCode> &locales)
{
    // Names are looked up once per code and kept beside it, rather than again in every comparison.
    // The sort is stable, so codes with equal names keep their incoming order.
    QList<std::pair<QString, LocaleCode>> keyed;
    keyed.reserve(locales.size());
    for (const LocaleCode &code : std::as_const(locales)) {
        QString name = LocaleCode::displayName(code);
        keyed.append({name.isEmpty() ? code.rawValue : name, code});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto &a, const auto &b) { return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0; });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        locales[i] = keyed.at(i).second;
}

QStringList platformRawValues(const QSet<TargetPlatform> &platforms)
{
    QStringList values;
    for (TargetPlatform platform : platforms)
        values << rawValue(platform);
    return values;
}

std::optional<NewProjectWizard::Step> NewProjectWizard::step(int rawValue)
{
    // Valid values run from 0 to 4; checking first keeps the cast from producing a step that has
    // no page.
    if (rawValue < 0 || rawValue >= stepCount)
        return std::nullopt;
    return static_cast<Step>(rawValue);
}

QString NewProjectWizard::title(Step step)
{
    switch (step) {
    case Step::basics:
        return tr("Project Name");
    case Step::platforms:
        return tr("Target Platforms");
    case Step::locales:
        return tr("Languages");
    case Step::identifiers:
        return tr("Identifiers");
    case Step::style:
        return tr("Screenshot Style");
    }
    return {};
}

NewProjectWizard::NewProjectWizard(std::function<void(std::shared_ptr<Project>)> onCreate,
    std::function<void()> dismiss, Services services, QObject *parent)
    : QObject(parent)
    , m_onCreate(std::move(onCreate))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
{
    if (!m_services.projectFolder)
        m_services.projectFolder = [](const Project &project) { return ProfileStore::projectFolder(project); };
    // The first theme is preselected; with no themes the ID stays unset and `create` writes no
    // overrides.
    if (!ScreenTheme::all().isEmpty())
        m_themeID = ScreenTheme::all().first().id;
}

void NewProjectWizard::update()
{
    Q_EMIT changed();
}

void NewProjectWizard::setName(const QString &name)
{
    m_name = name;
    update();
}

void NewProjectWizard::setBrief(const QString &brief)
{
    m_brief = brief;
    update();
}

void NewProjectWizard::setIconSourcePath(std::optional<QString> path)
{
    m_iconSourcePath = std::move(path);
    update();
}

void NewProjectWizard::setBundleID(const QString &value)
{
    m_bundleID = value;
    update();
}

void NewProjectWizard::setPackageName(const QString &value)
{
    m_packageName = value;
    update();
}

void NewProjectWizard::setDomain(const QString &value)
{
    m_domain = value;
    update();
}

void NewProjectWizard::setLocales(const QSet<LocaleCode> &locales)
{
    m_locales = locales;
    update();
}

// The locale isn't checked against the chosen languages here, so the two can be set in either
// order; `create` settles a mismatch.
void NewProjectWizard::setDefaultLocale(const LocaleCode &locale)
{
    m_defaultLocale = locale;
    update();
}

void NewProjectWizard::setThemeID(std::optional<QString> id)
{
    m_themeID = std::move(id);
    update();
}

void NewProjectWizard::togglePlatform(TargetPlatform platform)
{
    // `remove` returns true when the platform was in the set, so one call both tests and clears
    // it, and a false result means it has to be added.
    if (!m_platforms.remove(platform))
        m_platforms.insert(platform);
    update();
}

bool NewProjectWizard::hasApplePlatform() const
{
    return std::any_of(m_platforms.cbegin(), m_platforms.cend(),
        [](TargetPlatform p) { return family(p) == PlatformFamily::apple; });
}

bool NewProjectWizard::hasGooglePlatform() const
{
    return std::any_of(m_platforms.cbegin(), m_platforms.cend(),
        [](TargetPlatform p) { return family(p) == PlatformFamily::google; });
}

// Judges the current page only. Identifiers and style are optional, so those pages never hold the
// user back.
bool NewProjectWizard::canContinue() const
{
    switch (m_step) {
    case Step::basics:
        return !trimSpaceSeparators(m_name).isEmpty();
    case Step::platforms:
        return !m_platforms.isEmpty();
    case Step::locales:
        return !m_locales.isEmpty();
    case Step::identifiers:
    case Step::style:
        return true;
    }
    return false;
}

bool NewProjectWizard::canCreate() const
{
    // The earlier pages are checked again because `goNext` doesn't consult `canContinue`, and a
    // later setter can empty a set that was filled before.
    return canContinue() && !trimSpaceSeparators(m_name).isEmpty() && !m_platforms.isEmpty() && !m_locales.isEmpty();
}

void NewProjectWizard::goNext()
{
    // The last page is number 4, so 3 is the highest value that can still move forward; on the
    // last page the call does nothing and emits nothing.
    if (static_cast<int>(m_step) <= 3) {
        m_step = static_cast<Step>(static_cast<int>(m_step) + 1);
        update();
    }
}

void NewProjectWizard::goBack()
{
    if (static_cast<int>(m_step) >= 1) {
        m_step = static_cast<Step>(static_cast<int>(m_step) - 1);
        update();
    }
}

void NewProjectWizard::cancel()
{
    // The callback may destroy the wizard, and with it the member function being run, so a local
    // copy is called.
    auto dismiss = m_dismiss;
    if (dismiss)
        dismiss();
}

std::optional<QString> NewProjectWizard::normalizedDomain(const QString &text)
{
    QString host = text.trimmed().toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (const qsizetype scheme = host.indexOf(QStringLiteral("://")); scheme >= 0)
        host = host.mid(scheme + 3);
    if (const qsizetype slash = host.indexOf(u'/'); slash >= 0)
        host = host.left(slash);
    auto edge = [](QChar c) { return c == u'/' || c == u' '; };
    // Cutting the path can expose a space that the first trim couldn't see: "example.com /about"
    // leaves "example.com " at this point.
    while (!host.isEmpty() && edge(host.front()))
        host.remove(0, 1);
    while (!host.isEmpty() && edge(host.back()))
        host.chop(1);
    // A host needs a dot inside it: "localhost", ".com" and "example." all give nothing.
    if (!host.contains(u'.') || host.startsWith(u'.') || host.endsWith(u'.'))
        return std::nullopt;
    return host;
}

std::optional<QStringList> NewProjectWizard::prefillURLs(const QString &domain)
{
    const std::optional<QString> host = normalizedDomain(domain);
    if (!host)
        return std::nullopt;
    const QString base = QStringLiteral("https://") + *host;
    // The order is fixed, since `create` reads the entries by index: support, marketing, privacy,
    // terms.
    return QStringList {base + QStringLiteral("/support"), base, base + QStringLiteral("/privacy"),
        base + QStringLiteral("/terms")};
}

void NewProjectWizard::create()
{
    if (!canCreate())
        return;
    Listing listing = Listing::empty();
    // An empty or unusable domain doesn't stop creation; the listing just keeps the addresses it
    // started with.
    if (const auto urls = prefillURLs(m_domain)) {
        listing.supportURL = urls->at(0);
        listing.marketingURL = urls->at(1);
        listing.privacyURL = urls->at(2);
        listing.termsURL = urls->at(3);
    }
    QList<LocaleCode> locales(m_locales.cbegin(), m_locales.cend());
    sortLocalesByDisplayName(locales);
    // A default outside the chosen languages gives way to the first of the sorted list.
    const LocaleCode defaultLocale = m_locales.contains(m_defaultLocale) ? m_defaultLocale : locales.first();
    // A QSet has no dependable order, so the platforms are sorted to store the same list for the
    // same choice.
    QList<TargetPlatform> platforms(m_platforms.cbegin(), m_platforms.cend());
    std::sort(platforms.begin(), platforms.end());

    auto project = Project::make(trimSpaceSeparators(m_name), platforms, locales, defaultLocale, m_brief.trimmed(), listing);
    project->setUpdatedAt(QDateTime::currentDateTimeUtc());
    // Pasted identifiers often carry a space or a line break that breaks every store lookup.
    if (const QString bundle = m_bundleID.trimmed(); !bundle.isEmpty())
        project->setBundleID(bundle);
    if (const QString package = m_packageName.trimmed(); !package.isEmpty())
        project->setPackageName(package);

    const auto &themes = ScreenTheme::all();
    // An unset ID matches no theme, and neither does an ID missing from the list; both end in
    // cleared overrides.
    const auto theme = std::find_if(
        themes.cbegin(), themes.cend(), [this](const ScreenTheme &t) { return m_themeID && t.id == *m_themeID; });
    if (theme != themes.cend())
        project->setTemplateOverrides(theme->overrides);
    else
        project->setTemplateOverrides(std::nullopt);

    if (m_iconSourcePath) {
        // The logo waits until the project exists because the folder is derived from it. A failure
        // is caught here, so the icon path stays unset and creation goes on.
        try {
            project->setIconRelativePath(copyLogo(*m_iconSourcePath, m_services.projectFolder(*project)));
        } catch (const std::exception &error) {
            const QString message = UserFacing::report(error, UserFacing::Activity::file);
            if (m_services.logoFailed)
                m_services.logoFailed(message);
        }
    }

    // Sorted so that the same set of platforms is reported as the same text each time.
    QStringList reported = platformRawValues(m_platforms);
    reported.sort();
    Telemetry::event(Telemetry::Event::projectCreated,
        {{QStringLiteral("platforms"), reported.join(u',')},
            {QStringLiteral("locale_count"), static_cast<int>(m_locales.size())}});

    // The callbacks may destroy this wizard (closing the sheet does).
    auto onCreate = m_onCreate;
    auto dismiss = m_dismiss;
    // The project is handed over before the sheet closes. From here on only locals are used, since
    // either callback may have deleted the wizard.
    if (onCreate)
        onCreate(project);
    if (dismiss)
        dismiss();
}
