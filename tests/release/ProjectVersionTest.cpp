#include "app/core/BrevanoError.h"
#include "app/release/ProjectVersion.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace ProjectVersion;

namespace {

class CodeFolder
{
public:
    void write(const QString &path, const QString &text) const
    {
        const QString full = m_dir.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString read(const QString &path) const
    {
        QFile file(m_dir.filePath(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

QString configuration(const QString &id, const QString &settings)
{
    return QStringLiteral("\t\t%1 /* Release */ = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n%2\t\t\t};\n\t\t\tname = Release;\n\t\t};\n")
        .arg(id, settings);
}

QString settings(const QString &bundle)
{
    return QStringLiteral("\t\t\t\tCURRENT_PROJECT_VERSION = 3;\n\t\t\t\tMARKETING_VERSION = 1.0;\n")
        + (bundle.isEmpty() ? QString() : QStringLiteral("\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = %1;\n").arg(bundle));
}

} // namespace

TEST(ProjectVersionFind, PrefersTheSpecAndSkipsDeepOrBuildFolders)
{
    CodeFolder folder;
    folder.write(QStringLiteral("App/App.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    folder.write(QStringLiteral("App/project.yml"), QStringLiteral("targets:\n  App: {}\n"));
    EXPECT_EQ(appleProjectSubpath(folder.path()), (AppleLocation{QStringLiteral("App"), true}));
    EXPECT_EQ(appleProjectSubpath(folder.path(), QStringLiteral("com.me.app")), (AppleLocation{QStringLiteral("App"), true}));

    CodeFolder hidden;
    hidden.write(QStringLiteral("a/b/c/d/e/f/Deep.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    hidden.write(QStringLiteral("Pods/P.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    hidden.write(QStringLiteral("ios/build/B.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    hidden.write(QStringLiteral(".hidden/H.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    EXPECT_EQ(findProjectFile(hidden.path(), false), std::nullopt);
    hidden.write(QStringLiteral("a/b/c/d/Near.xcodeproj/project.pbxproj"), QStringLiteral("x"));
    EXPECT_EQ(appleProjectSubpath(hidden.path()), (AppleLocation{QStringLiteral("a/b/c/d"), false}));
}

TEST(ProjectVersionFind, GradleLayouts)
{
    CodeFolder nested;
    nested.write(QStringLiteral("android/settings.gradle"), QStringLiteral("include ':app'"));
    nested.write(QStringLiteral("android/app/build.gradle"), QStringLiteral("android { defaultConfig { applicationId \"com.me\" } }"));
    EXPECT_EQ(androidProjectLayout(nested.path()), (GradleLayout{QStringLiteral("android"), QStringLiteral(":app")}));

    CodeFolder flat;
    flat.write(QStringLiteral("settings.gradle.kts"), QStringLiteral(""));
    flat.write(QStringLiteral("build.gradle.kts"), QStringLiteral("applicationId = \"com.me\""));
    EXPECT_EQ(androidProjectLayout(flat.path()), (GradleLayout{QString(), QStringLiteral(":")}));

    CodeFolder none;
    none.write(QStringLiteral("app/build.gradle"), QStringLiteral("applicationId 'x'"));
    EXPECT_EQ(androidProjectLayout(none.path()), std::nullopt);
}

TEST(ProjectVersionWrite, VersionsGoIntoEveryFormOnly)
{
    EXPECT_EQ(setXcodeGenVersion(QStringLiteral("MARKETING_VERSION: 1.0\nCURRENT_PROJECT_VERSION: \"4\"\nX: MARKETING_VERSION: $(X)\n"), QStringLiteral("2.1"), 5),
        u"MARKETING_VERSION: \"2.1\"\nCURRENT_PROJECT_VERSION: \"5\"\nX: MARKETING_VERSION: $(X)\n");
    EXPECT_EQ(setGradleVersion(QStringLiteral("versionName \"1.0\"\nversionCode 3\nflavor { versionName = \"1.0-free\" }"), QStringLiteral("2.0"), 9),
        u"versionName \"2.0\"\nversionCode 9\nflavor { versionName = \"2.0\" }");
    EXPECT_EQ(setGradleVersion(QStringLiteral("versionCode 3"), QStringLiteral("2.0"), std::nullopt), u"versionCode 3");

    const QString project = QStringLiteral("/* Begin XCBuildConfiguration section */\n") + configuration(QStringLiteral("P1"), settings({}))
        + configuration(QStringLiteral("A1"), settings(QStringLiteral("com.me.app"))) + configuration(QStringLiteral("W1"), settings(QStringLiteral("\"com.me.app.widget\"")))
        + configuration(QStringLiteral("T1"), settings(QStringLiteral("com.me.appTests")));
    for (const std::optional<QString> &bundle : {std::optional<QString>(QStringLiteral("com.me.app")), std::optional<QString>()}) {
        SCOPED_TRACE(bundle.value_or(QStringLiteral("no identifier")).toStdString());
        const QString changed = setXcodeProjectVersion(project, bundle, QStringLiteral("2.1"), 7);
        EXPECT_EQ(changed.count(QStringLiteral("MARKETING_VERSION = 2.1;")), 2);
        EXPECT_EQ(changed.count(QStringLiteral("CURRENT_PROJECT_VERSION = 7;")), 2);
        EXPECT_EQ(changed.count(QStringLiteral("MARKETING_VERSION = 1.0;")), 2); // the project level and the tests
    }
}

TEST(ProjectVersionWrite, WritesTheFileOrRefuses)
{
    CodeFolder folder;
    folder.write(QStringLiteral("android/app/build.gradle.kts"), QStringLiteral("applicationId = \"com.me\"\nversionName = \"1.0\"\nversionCode = 1\n"));
    EXPECT_EQ(writeProjectVersion(folder.path(), true, std::nullopt, QStringLiteral(" 1.1 "), 2), QStringLiteral("android/app/build.gradle.kts"));
    EXPECT_EQ(folder.read(QStringLiteral("android/app/build.gradle.kts")), u"applicationId = \"com.me\"\nversionName = \"1.1\"\nversionCode = 2\n");
    EXPECT_EQ(writeProjectVersion(folder.path(), true, std::nullopt, QStringLiteral("1.1"), 2), std::nullopt);
    EXPECT_THROW(writeProjectVersion(folder.path(), true, std::nullopt, QStringLiteral("1.2\"; exec(\"x"), 3), BrevanoError);
    EXPECT_EQ(folder.read(QStringLiteral("android/app/build.gradle.kts")), u"applicationId = \"com.me\"\nversionName = \"1.1\"\nversionCode = 2\n");
    CodeFolder empty;
    EXPECT_EQ(writeProjectVersion(empty.path(), false, std::nullopt, QStringLiteral("1.0"), std::nullopt), std::nullopt);
}

// The version that cannot be written says why: a full disk or a read-only one, with the place.
TEST(ProjectVersionWrite, AFailedWriteNamesTheDisksTrouble)
{
    QTemporaryDir dir;
    testsupport::SmallDisk disk(dir.filePath(QStringLiteral("code")), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    const QString gradle = QStringLiteral("android/app/build.gradle.kts");
    const QString original = QStringLiteral("applicationId = \"com.me\"\nversionName = \"1.0\"\nversionCode = 1\n");
    QDir(disk.folder()).mkpath(QStringLiteral("android/app"));
    {
        QFile file(disk.folder() + u'/' + gradle);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original.toUtf8());
    }
    struct Case
    {
        const char *name;
        std::function<void()> breakDisk;
        std::function<void()> mendDisk;
        const char *cause;
    };
    const Case cases[] = {
        {"full disk", [&] { disk.fill(); }, [&] { disk.release(); }, "no space left on the disk"},
        {"read-only disk", [&] { ASSERT_TRUE(disk.setReadOnly(true)); }, [&] { ASSERT_TRUE(disk.setReadOnly(false)); },
            "can't be written"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakDisk();
        QString message;
        try {
            writeProjectVersion(disk.folder(), true, std::nullopt, QStringLiteral("1.1"), 2);
        } catch (const BrevanoError &error) {
            message = error.userMessage();
        }
        c.mendDisk();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Couldn't write the version into ") + gradle + u'.'))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(disk.folder()))) << message.toStdString();
        QFile kept(disk.folder() + u'/' + gradle);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(kept.readAll()), original);
    }
}

TEST(ProjectVersionNext, CountsTheLastNumberOn)
{
    struct Row {
        const char *from;
        const char *to;
    };
    const Row rows[] = {{"1.4", "1.5"}, {"2.0.9", "2.0.10"}, {"1..2", "1.3"}, {"1.2.", "1.3"}, {"1.2.007", "1.2.8"}, {"1.2-beta", "1.2-beta"}, {"", ""},
        {"1.-3", "1.-2"}, {"9223372036854775807", "9223372036854775807"}};
    for (const Row &row : rows)
        EXPECT_EQ(nextVersion(QString::fromUtf8(row.from)), QString::fromUtf8(row.to)) << row.from;
}
