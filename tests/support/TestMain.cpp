// The main of every test program: a QApplication (offscreen unless the environment says
// otherwise), so tests of networking, timers, painting and widgets all have what they need.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrevanoTests"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel Studio"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
