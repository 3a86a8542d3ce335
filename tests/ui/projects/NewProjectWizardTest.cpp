/*
 * Checks the new-project wizard in two layers: helpers and page rules on a bare wizard, then the
 * whole creation step on a fixture with a temporary profile. The fixture's wizard() wires the
 * callbacks to the fixture's own fields, so a test sets the answers, calls create() and then reads
 * created, dismissed, logoFailures and the recorded telemetry. All wizards made in one test share
 * those fields, so a test that creates more than once clears created in between.
 */
#include "app/compose/ScreenTheme.h"
#include "app/model/Project.h"
#include "app/ui/projects/NewProjectWizard.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct DomainRow
{
    const char *name;
    QString typed;
    // Empty when the typed text must be refused instead of being turned into a host.
    std::optional<QString> host;
};

} // namespace

TEST(NewProjectWizardHelpers, DomainsNormaliseToTheirBareHost)
{
    const QList<DomainRow> rows {
        {"scheme, capitals, path, blanks", QStringLiteral("  HTTPS://Example.COM/about?x=1 \n"), QStringLiteral("example.com")},
        {"www stays", QStringLiteral("www.example.com"), QStringLiteral("www.example.com")},
        {"port and slash", QStringLiteral("example.com:8080/"), QStringLiteral("example.com:8080")},
        {"other scheme", QStringLiteral("ftp://files.example.com"), QStringLiteral("files.example.com")},
        {"no dot", QStringLiteral("example"), std::nullopt},
        {"leading dot", QStringLiteral(".example.com"), std::nullopt},
        {"trailing dot", QStringLiteral("example.com."), std::nullopt},
        {"leading slash", QStringLiteral("/example.com"), std::nullopt},
        {"bare scheme", QStringLiteral("https://"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"blanks", QStringLiteral("   \t "), std::nullopt},
    };
    for (const DomainRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NewProjectWizard::normalizedDomain(row.typed), row.host);
    }
    // The order matters: support, marketing, privacy, terms. The marketing address is the bare
    // host without a path.
    EXPECT_EQ(NewProjectWizard::prefillURLs(QStringLiteral("HTTPS://Example.COM/about")),
        std::optional(QStringList {QStringLiteral("https://example.com/support"), QStringLiteral("https://example.com"),
            QStringLiteral("https://example.com/privacy"), QStringLiteral("https://example.com/terms")}));
    // Text without a usable host gives no list at all, not a list of empty addresses.
    EXPECT_FALSE(NewProjectWizard::prefillURLs(QStringLiteral("example")));
}

TEST(NewProjectWizardHelpers, PlatformRawValuesAndLanguageOrder)
{
    QStringList raw = platformRawValues({TargetPlatform::macos, TargetPlatform::ios, TargetPlatform::android,
        TargetPlatform::iphoneDuo, TargetPlatform::androidTablet, TargetPlatform::chromeOS});
    // Sorting first keeps the check independent of the order in which the raw values are returned.
    raw.sort();
    EXPECT_EQ(raw, (QStringList {QStringLiteral("android"), QStringLiteral("androidTablet"), QStringLiteral("chromeOS"),
                       QStringLiteral("ios"), QStringLiteral("iphoneDuo"), QStringLiteral("macos")}));

    QList<LocaleCode> locales {LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE")),
        LocaleCode(QStringLiteral("en-US"))};
    sortLocalesByDisplayName(locales);
    QStringList names;
    for (const LocaleCode &code : locales)
        names << LocaleCode::displayName(code);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    EXPECT_EQ(names, sorted);
    // By code de-DE would come first, so en-US in front shows that the display name decides.
    EXPECT_EQ(locales.first().rawValue, QStringLiteral("en-US"));
}

TEST(NewProjectWizardHelpers, PagesDemandANameAPlatformAndALanguage)
{
    NewProjectWizard wizard({}, {});
    EXPECT_EQ(wizard.currentStep(), NewProjectWizard::Step::basics);
    // A theme is chosen from the start; only an explicit std::nullopt or an unknown id, as in a
    // later test, leaves the project without overrides.
    EXPECT_EQ(wizard.themeID(), std::optional(ScreenTheme::all().first().id));
    EXPECT_FALSE(wizard.canContinue());
    // The no-break space counts as a blank like the space and the tab, so this name is as good as
    // empty.
    wizard.setName(QStringLiteral(" \t\u00a0"));
    EXPECT_FALSE(wizard.canContinue()) << "blanks only";
    // The leading newline is ignored when the page decides, but it stays in the stored entry, as
    // the name() check near the end shows.
    wizard.setName(QStringLiteral("\nA"));
    EXPECT_TRUE(wizard.canContinue());
    wizard.goNext();
    EXPECT_EQ(wizard.currentStep(), NewProjectWizard::Step::platforms);
    // ios is selected in a fresh wizard, so this toggle switches it off and leaves no platform.
    wizard.togglePlatform(TargetPlatform::ios);
    EXPECT_FALSE(wizard.canContinue()) << "no platform";
    wizard.togglePlatform(TargetPlatform::android);
    wizard.goNext();
    wizard.setLocales({});
    EXPECT_FALSE(wizard.canContinue()) << "no language";
    wizard.setLocales({LocaleCode(QStringLiteral("en-US"))});
    // The languages page has index 2, so two steps lead over index 3 to style at index 4. The page
    // between them has nothing to object to here.
    wizard.goNext();
    wizard.goNext();
    EXPECT_EQ(wizard.currentStep(), NewProjectWizard::Step::style);
    wizard.goNext();
    EXPECT_EQ(wizard.currentStep(), NewProjectWizard::Step::style);
    EXPECT_TRUE(wizard.canCreate());
    // android was the only platform left. Creation looks at the answers of earlier pages too, so
    // being on the last page is not enough.
    wizard.togglePlatform(TargetPlatform::android);
    EXPECT_FALSE(wizard.canCreate());
    // Four steps lead back from style to basics; the two extra ones must have no effect.
    for (int i = 0; i < 6; ++i)
        wizard.goBack();
    EXPECT_EQ(wizard.currentStep(), NewProjectWizard::Step::basics);
    EXPECT_EQ(wizard.name(), QStringLiteral("\nA")) << "entries survive page changes";
    // The pages have the indexes 0 to 4, so 5 is the first value that gives no step.
    EXPECT_FALSE(NewProjectWizard::step(5));
    EXPECT_EQ(NewProjectWizard::step(4), NewProjectWizard::Step::style);
}

class ProjectCreationTest : public testsupport::TempProfileTest
{
protected:
    coretest::ScopedTelemetry telemetry;
    std::shared_ptr<Project> created;
    // Not cleared between wizards: the logo test ends at 4, three rows plus the copy that fails.
    int dismissed = 0;
    QStringList logoFailures;

    // The callbacks capture this, so the wizard must not be used after the fixture is gone. The
    // name is preset because the wizard demands one, and its blanks must be gone in the created
    // project.
    std::unique_ptr<NewProjectWizard> wizard()
    {
        NewProjectWizard::Services services;
        services.projectFolder = [this](const Project &p) {
            return folders.path(QStringLiteral("Library/") + p.id().toString(QUuid::WithoutBraces).toLower());
        };
        services.logoFailed = [this](const QString &message) { logoFailures << message; };
        auto made = std::make_unique<NewProjectWizard>(
            [this](std::shared_ptr<Project> p) { created = std::move(p); }, [this] { ++dismissed; }, services);
        made->setName(QStringLiteral("  My App\t"));
        return made;
    }

    // The bytes need not be a real picture, because the wizard copies a logo without decoding it.
    // The file is closed when out goes out of scope, so the content is written before the caller
    // gets the path.
    QString file(const QString &name, const QByteArray &bytes = QByteArrayLiteral("picture"))
    {
        const QString path = folders.path(QStringLiteral("sources/") + name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
};

TEST_F(ProjectCreationTest, TheAnswersBecomeAProjectAndAnEvent)
{
    auto w = wizard();
    w->setBrief(QStringLiteral("  \n  "));
    w->setDomain(QStringLiteral(" HTTPS://Example.COM/about?x=1 "));
    w->setBundleID(QStringLiteral(" com.example.app\n"));
    w->setPackageName(QString());
    // ios is already on, so these two toggles make the three platforms that the event lists.
    w->togglePlatform(TargetPlatform::macos);
    w->togglePlatform(TargetPlatform::android);
    w->setLocales({LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE")),
        LocaleCode(QStringLiteral("en-US"))});
    w->setDefaultLocale(LocaleCode(QStringLiteral("de-DE")));
    // Not the first theme, so the check can tell a chosen theme from the preselected one.
    w->setThemeID(ScreenTheme::all().at(3).id);
    w->create();

    ASSERT_TRUE(created);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(created->name(), QStringLiteral("My App"));
    EXPECT_EQ(created->brief(), QString());
    // Identifiers lose surrounding white space; an empty one is absent.
    EXPECT_EQ(created->bundleID(), std::optional(QStringLiteral("com.example.app")));
    EXPECT_FALSE(created->packageName());
    EXPECT_EQ(created->listing().supportURL, QStringLiteral("https://example.com/support"));
    EXPECT_EQ(created->listing().marketingURL, QStringLiteral("https://example.com"));
    EXPECT_EQ(created->listing().privacyURL, QStringLiteral("https://example.com/privacy"));
    EXPECT_EQ(created->listing().termsURL, std::optional(QStringLiteral("https://example.com/terms")));
    EXPECT_EQ(created->defaultLocale().rawValue, QStringLiteral("de-DE")) << "kept even when it sorts last";
    EXPECT_EQ(created->locales().first().rawValue, QStringLiteral("en-US"));
    EXPECT_EQ(created->templateOverrides(), std::optional(ScreenTheme::all().at(3).overrides));
    EXPECT_FALSE(created->iconRelativePath());
    EXPECT_TRUE(created->releases().isEmpty());
    // The project arrives outside any store; whoever receives it has to insert it if it is to be
    // kept.
    EXPECT_FALSE(created->modelContext());

    const auto &tracked = telemetry.framework->tracked;
    const auto event = std::find_if(tracked.cbegin(), tracked.cend(),
        [](const auto &t) { return t.name == QStringLiteral("project_created"); });
    // This must stop the test, because the lines below dereference the iterator.
    ASSERT_NE(event, tracked.cend());
    // The names are joined in sorted order: macos was switched on before android, yet android
    // comes first.
    EXPECT_EQ(event->properties.value(QStringLiteral("platforms")).toString(), QStringLiteral("android,ios,macos"));
    EXPECT_EQ(event->properties.value(QStringLiteral("locale_count")).toInt(), 3);
    // Without a logo no project folder is made.
    EXPECT_FALSE(QFileInfo::exists(folders.path(QStringLiteral("Library"))));
}

TEST_F(ProjectCreationTest, DefaultsThemesAndAddressesWithoutADomain)
{
    auto w = wizard();
    w->setLocales({LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE"))});
    w->setThemeID(QStringLiteral("no-such-theme"));
    // Without a dot there is no host, so no address is filled in: support stays an empty string
    // and terms has no value.
    w->setDomain(QStringLiteral("example"));
    w->create();
    ASSERT_TRUE(created);
    // A default outside the chosen languages becomes the first of the sorted list.
    EXPECT_EQ(created->defaultLocale(), created->locales().first());
    EXPECT_FALSE(created->templateOverrides());
    EXPECT_EQ(created->listing().supportURL, QString());
    EXPECT_FALSE(created->listing().termsURL);

    // Cleared so that the next assertion can only pass if the second wizard delivered a project.
    created.reset();
    auto blank = wizard();
    blank->setThemeID(std::nullopt);
    blank->create();
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->templateOverrides());
}

TEST_F(ProjectCreationTest, TheLogoIsCopiedAsItIsAndAFailureIsReported)
{
    struct Row
    {
        const char *name;
        QString source;
        QString stored;
    };
    // The stored name is "icon" plus the source's extension in lower case, so Logo.PNG becomes
    // icon.png. A source without an extension is stored as png.
    const QList<Row> rows {
        {"capital extension", QStringLiteral("Logo.PNG"), QStringLiteral("icon.png")},
        {"no extension", QStringLiteral("logo"), QStringLiteral("icon.png")},
        {"heic keeps its format", QStringLiteral("logo.heic"), QStringLiteral("icon.heic")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        created.reset();
        auto w = wizard();
        // This is not picture data, so any decoding or conversion on the way would break the byte
        // comparison below.
        w->setIconSourcePath(file(row.source, QByteArrayLiteral("exact bytes")));
        w->create();
        ASSERT_TRUE(created);
        EXPECT_EQ(created->iconRelativePath(), std::optional(row.stored));
        // The path is built by the same rule as projectFolder in wizard(); change both together.
        QFile copy(folders.path(QStringLiteral("Library/") + created->id().toString(QUuid::WithoutBraces).toLower()
            + u'/' + row.stored));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArrayLiteral("exact bytes"));
    }

    created.reset();
    auto w = wizard();
    w->setIconSourcePath(folders.path(QStringLiteral("gone/logo.png")));
    w->create();
    ASSERT_TRUE(created) << "the project is still made";
    // No path is recorded for a copy that failed, so the project does not point to a file that
    // isn't there.
    EXPECT_FALSE(created->iconRelativePath());
    EXPECT_EQ(dismissed, 4);
    // One report in all, so the three copies that worked were silent.
    ASSERT_EQ(logoFailures.size(), 1);
    EXPECT_TRUE(logoFailures.first().contains(QStringLiteral("logo"))) << logoFailures.first().toStdString();
}
