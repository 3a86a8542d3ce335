/*
 * Puts a recording handler in place of the file picker, then checks the request chooseFolder makes
 * and the local path its callback receives.
 */
#include "app/ui/kit/FilePicker.h"
#include "app/ui/parts/CodeFolderPicker.h"

#include <gtest/gtest.h>

TEST(CodeFolderPicker, AsksForOneExistingFolderAndHandsItOver)
{
    FilePicker::Request asked;
    QList<QUrl> answer{QUrl::fromLocalFile(QStringLiteral("/home/me/MyApp"))};
    // The handler holds references to this test's locals, so the one it replaces is kept and put
    // back before they go out of scope.
    const FilePicker::Handler previous = FilePicker::setHandler(
        [&](QWidget *, const FilePicker::Request &request, FilePicker::Picked picked) {
            asked = request;
            // Answering inside the call lets the checks read the result without an event loop.
            picked(answer);
        });
    QStringList chosen;
    CodeFolderPicker::chooseFolder(nullptr, QStringLiteral("Choose the folder of owner/app"), QStringLiteral("/home/me"),
        [&chosen](const QString &folder) { chosen << folder; });
    EXPECT_EQ(asked.mode, FilePicker::Mode::folders);
    EXPECT_FALSE(asked.multiple);
    EXPECT_FALSE(asked.canCreateFolders);
    EXPECT_EQ(asked.title, u"Choose the folder of owner/app");
    EXPECT_EQ(asked.directory, u"/home/me");
    EXPECT_EQ(asked.acceptLabel, u"Use this folder");
    EXPECT_EQ(chosen, QStringList{QStringLiteral("/home/me/MyApp")});

    // Nothing chosen: nothing handed over.
    answer.clear();
    CodeFolderPicker::chooseFolder(nullptr, QString(), std::nullopt, [&chosen](const QString &folder) { chosen << folder; });
    // Still the one path from the first call; an empty string handed over would make it 2.
    EXPECT_EQ(chosen.size(), 1);
    FilePicker::setHandler(std::move(previous));
}
