#pragma once

#include <QMainWindow>

// The application's one main window. Its content (root view, update gate) is set by the start-up.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int minimumWindowWidth = 1000;
    static constexpr int minimumWindowHeight = 650;

    explicit MainWindow(QWidget *parent = nullptr);
};
