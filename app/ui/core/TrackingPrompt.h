#pragma once

#include <QCoroTask>

class QWidget;

// Asks once whether Brevano may track the user's activity across other apps and websites; the
// answer sets the usage-analytics consent. The question is a window-modal sheet over `parent`, so
// nothing blocks while it is open. Returns true when the user allows.
QCoro::Task<bool> askTrackingPermission(QWidget *parent);
