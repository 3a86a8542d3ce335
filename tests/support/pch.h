// Precompiled header of the test programs: the test framework and the Qt types most cases use.
#pragma once
#include "app/pch.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
