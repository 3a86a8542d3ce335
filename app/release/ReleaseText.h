#pragma once

#include "app/model/ReleasePlatform.h"

#include <QString>
#include <QStringView>

#include <optional>

// Small text helpers of the release engine and the code-folder readers.
namespace ReleaseText {

// The file as UTF-8 text; nothing when it cannot be read or is not valid UTF-8.
std::optional<QString> readUtf8File(const QString &path);
// "ios" or "android", as tags, workflows and Fastfiles name the platform.
QString platformWord(ReleasePlatform platform);

} // namespace ReleaseText
