#pragma once

#include <QCoroTask>

class QWidget;

// Asks once whether Brevano's usage data may be used for advertising; the answer sets the
// usage-analytics consent. The question is the kit's alert sheet over `parent`, so
// nothing blocks while it is open. Returns true when the user allows.
QCoro::Task<bool> askTrackingPermission(QWidget *parent);
