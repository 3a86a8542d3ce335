// The main of every test program: a QApplication (offscreen unless the environment says
// otherwise), so tests of networking, timers, painting and widgets all have what they need.
#include "tests/support/TempProfile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

int main(int argc, char **argv)
{
    // Before anything else, so every temporary file of the program is in a folder that goes with it.
    testsupport::runInOwnTemporaryFolder();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and data live in folders of this program's own: test programs run side by side,
    // and one that points a setting at its fake server must not move another's, nor touch the
    // settings of the person running the tests. Programs this one starts inherit the folders.
    std::optional<QTemporaryDir> userFolders;
    if (!qEnvironmentVariableIsSet("BREVANO_TEST_USER_FOLDERS")) {
        userFolders.emplace(QDir::temp().filePath(QStringLiteral("brevano-tests-XXXXXX")));
        if (!userFolders->isValid()) {
            std::fprintf(stderr, "No private folder for the tests' settings: %s\n", qPrintable(userFolders->errorString()));
            return 1;
        }
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const QString folder = userFolders->filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, QFile::encodeName(folder));
        }
        qputenv("BREVANO_TEST_USER_FOLDERS", QFile::encodeName(userFolders->path()));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrevanoTests"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel Studio"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
