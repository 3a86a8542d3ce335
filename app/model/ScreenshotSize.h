#pragma once

#include "app/model/JsonCoding.h"

#include <QHashFunctions>
#include <QString>

// The pixel size a store requires for one device slot. `id` is also the slot's device folder
// name in the project folder tree.
struct ScreenshotSize
{
    QString id;
    QString label;
    int width = 0;
    int height = 0;

    friend bool operator==(const ScreenshotSize &, const ScreenshotSize &) = default;
};

size_t qHash(const ScreenshotSize &size, size_t seed = 0) noexcept;

QJsonValue toJson(const ScreenshotSize &size);
void fromJson(const QJsonValue &json, ScreenshotSize &out);
