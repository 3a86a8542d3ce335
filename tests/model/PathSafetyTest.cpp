/*
 * Checks the guards that stand between outside text and the file system. They answer with an
 * optional: a locale code or relative path that doesn't fit is refused as it stands, whereas an
 * imported file name is first reduced to a usable base and refused just for its extension or for
 * being empty.
 */
#include "app/model/PathSafety.h"

#include <gtest/gtest.h>

TEST(PathSafety, LocaleComponentAcceptsOnlyCodeShapedText)
{
    struct Case { const char16_t *code; bool ok; };
    // "en-US\n" is refused for its final line break; the last entry has nothing but allowed
    // characters and fails by its length of 36.
    const Case cases[] = {
        {u"en-US", true}, {u"zh-Hans", true}, {u"es-419", true}, {u"fil", true},
        {u"", false}, {u"..", false}, {u".hidden", false}, {u"../etc", false}, {u"en/US", false},
        {u"en\\US", false}, {u"en US", false}, {u"en_US", false}, {u"é", false}, {u"en-US\n", false},
        {u"abcdefghijklmnopqrstuvwxyz0123456789", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathSafety::localeComponent(QStringView(c.code)).has_value(), c.ok) << QString::fromUtf16(c.code).toStdString();
}

TEST(PathSafety, RelativePathRefusesEscapes)
{
    EXPECT_EQ(PathSafety::relativePath(u"screenshots/source/iphone/en-US/1.png"), QString("screenshots/source/iphone/en-US/1.png"));
    // In turn: empty, absolute, a parent step, an empty segment, a "." segment, a backslash, a
    // segment starting with a dot, and a trailing slash.
    for (const char16_t *bad : {u"", u"/etc/passwd", u"a/../b", u"a//b", u"a/./b", u"a\\b", u"a/.git/config", u"a/"})
        EXPECT_FALSE(PathSafety::relativePath(QStringView(bad)).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(PathSafety, ImportedFileNameKeepsACleanBaseAndAnAllowedExtension)
{
    const QStringList images{"png", "jpg", "jpeg", "heic"};
    // Keeps the last path segment and lower-cases the extension before comparing it with the list.
    EXPECT_EQ(PathSafety::importedFileName(u"/Users/x/Shot 1.PNG", images), QString("Shot 1.png"));
    // A backslash separates folders here too, even on systems where it is an ordinary character.
    EXPECT_EQ(PathSafety::importedFileName(u"..\\..\\evil.jpg", images), QString("evil.jpg"));
    // No base is left once the dots are gone, so "file" takes its place.
    EXPECT_EQ(PathSafety::importedFileName(u"...png", images), QString("file.png"));
    // The tab vanishes without leaving a space, which joins "a" and "b", and the three spaces
    // shrink to one.
    EXPECT_EQ(PathSafety::importedFileName(u"a\tb   c.heic", images), QString("ab c.heic"));
    EXPECT_FALSE(PathSafety::importedFileName(u"shot.exe", images).has_value());
    EXPECT_FALSE(PathSafety::importedFileName(u"noextension", images).has_value());
    EXPECT_FALSE(PathSafety::importedFileName(u"", images).has_value());
}

TEST(PathSafety, JoinStaysInsideTheFolder)
{
    const QDir folder("/tmp/project");
    EXPECT_EQ(PathSafety::join(folder, u"videos/ipad/fr-FR"), QString("/tmp/project/videos/ipad/fr-FR"));
    // A part that climbs out gives no path, rather than one shortened to fit.
    EXPECT_FALSE(PathSafety::join(folder, u"../other").has_value());
}
