#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/projects/DeleteProjectSheet.h"
#include "app/ui/projects/ProjectAreaParts.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectBrowserViewWidget.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ProjectBrowserTest : public testsupport::TempProfileTest
{
protected:
    QString emptyMessage(ProfileStore &profiles)
    {
        auto *model = new ProjectBrowserView([] { return QList<std::shared_ptr<Project>>(); }, {});
        ProjectBrowserViewWidget widget(model, profiles, ProjectAreaParts(), nullptr);
        auto *empty = widget.findChild<BrandEmptyState *>(QStringLiteral("emptyProjects"));
        return empty && empty->messageLabel() ? empty->messageLabel()->text() : QString();
    }
};

} // namespace

// After the store was found damaged and set aside, the empty list says where backed-up projects
// come back from, under the names the Add menu uses; a profile whose store opened as it was does not.
TEST_F(ProjectBrowserTest, TheEmptyListAfterADamagedStorePointsToTheVaultRestore)
{
    const QString path = ProfileSpace().storePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
    }
    auto secrets = std::make_shared<InMemorySecretStore>();
    UserDefaults defaults(folders.path(QStringLiteral("config/defaults.json")));
    ProfileStore profiles(secrets, defaults);
    ASSERT_TRUE(profiles.lastRecovery());
    EXPECT_TRUE(emptyMessage(profiles).contains(QStringLiteral("Add \u2192 Restore from Vault Backup")))
        << emptyMessage(profiles).toStdString();

    const Profile work = profiles.createProfile(QStringLiteral("Work"), std::nullopt);
    QCoro::waitFor(profiles.switchTo(work.id));
    EXPECT_FALSE(profiles.lastRecovery());
    EXPECT_EQ(
        emptyMessage(profiles), QStringLiteral("Create your first project to design store screenshots and listings."));
}

// The delete sheet keeps the vault backup unless the user ticks the box: Delete at once keeps it,
// and the caption says so; only a tick erases it.
TEST_F(ProjectBrowserTest, TheDeleteSheetKeepsTheVaultBackupUnlessTicked)
{
    struct Case
    {
        const char *name;
        bool tick;
        bool expectedAlsoVault;
    };
    for (const Case &c : {Case {"untouched", false, false}, Case {"ticked", true, true}}) {
        SCOPED_TRACE(c.name);
        std::optional<bool> asked;
        DeleteProjectSheet sheet(QStringLiteral("Tides"), [&](bool alsoVault) { asked = alsoVault; }, [] {});
        EXPECT_FALSE(sheet.alsoVault()->isChecked());
        EXPECT_EQ(sheet.caption()->text(), DeleteProjectSheet::captionText(false));
        if (c.tick)
            sheet.alsoVault()->click();
        EXPECT_EQ(sheet.caption()->text(), DeleteProjectSheet::captionText(c.tick));
        sheet.deleteButton()->click();
        ASSERT_TRUE(asked);
        EXPECT_EQ(*asked, c.expectedAlsoVault);
    }
}
