/*
 * Feeds fixed strings to DeviceContext's static helpers, so those results do not depend on the
 * host. The last test collects the context of the machine it runs on, where only general
 * properties can be checked. The device id is kept in the defaults passed in and stays the same
 * until that entry is removed.
 */
#include "VandrelAnalytics/src/DeviceContext.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using vandrel::DeviceContext;

TEST(DeviceContext, OsVersionNeverEndsInAZeroPatch)
{
    // Leading zeros go and missing parts count as 0, so 22.04 becomes 22.4 and 12 becomes 12.0; a
    // third part stays only when it is not 0.
    const QList<QPair<QString, QString>> cases {
        {"14.5.0", "14.5"},
        {"14.5.1", "14.5.1"},
        {"22.04", "22.4"},
        {"12", "12.0"},
        {"", "0.0"},
    };
    for (const auto &[id, text] : cases)
        EXPECT_EQ(DeviceContext::osVersionText(id), text) << id.toStdString();

    // PRETTY_NAME stands first to catch a search for NAME= that ignores where the line begins;
    // both quote styles must be stripped.
    const auto [name, version] = DeviceContext::parseOsRelease(
        QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID='12'\n"));
    EXPECT_EQ(name, "Debian GNU/Linux");
    EXPECT_EQ(version, "12");
}

TEST(DeviceContext, ModelAndInstallationId)
{
    EXPECT_EQ(DeviceContext::deviceModelFrom(QStringLiteral("ThinkPad X1"), {}), "ThinkPad X1");
    EXPECT_EQ(DeviceContext::deviceModelFrom(QString(), {}), "unknown");
    EXPECT_EQ(DeviceContext::deviceModelFrom(QStringLiteral("ThinkPad X1"), "Mac15,3"), "Mac15,3");

    vandrel::MemoryDefaults defaults;
    const QString first = DeviceContext::deviceIdFrom(defaults);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_EQ(DeviceContext::deviceIdFrom(defaults), first);
    defaults.remove(QStringLiteral("VandrelAnalytics_deviceId"));
    EXPECT_NE(DeviceContext::deviceIdFrom(defaults), first);
}

TEST(DeviceContext, CollectsThisMachine)
{
    vandrel::MemoryDefaults defaults;
    const DeviceContext c = DeviceContext::collect(defaults);
    EXPECT_FALSE(c.osName.isEmpty());
    EXPECT_EQ(c.deviceType, "desktop");
    EXPECT_FALSE(c.timezone.isEmpty());
    EXPECT_EQ(c.appVersion, std::nullopt); // the test program sets no version
    if (c.screenResolution) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d+x\d+$)")).match(*c.screenResolution).hasMatch());
    }
}
