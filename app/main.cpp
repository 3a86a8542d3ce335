#include "app/ui/core/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevano"));
    QApplication::setOrganizationName(QStringLiteral("Vandrel Studio"));
    QApplication::setOrganizationDomain(QStringLiteral("vandrelstudio.com"));

    MainWindow window;
    window.show();
    return QApplication::exec();
}
