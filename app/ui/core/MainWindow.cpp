#include "app/ui/core/MainWindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Brevano"));
    setMinimumSize(minimumWindowWidth, minimumWindowHeight);
    resize(1200, 760);
}
