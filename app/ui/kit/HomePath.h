#pragma once

#include <QString>

// The display form of a folder path: "/Users/<name>/rest" and this computer's home folder
// become "~/rest"; every other path is shown as it is.
QString abbreviateHomePath(const QString &path);
