#pragma once

#include "Defaults.h"
#include "Internal.h"

#include <QString>
#include <optional>

namespace vandrel {

// The computer, operating system and application that rows come from; collected once per process
// and read by every row builder.
struct VANDREL_INTERNAL DeviceContext
{
    QString deviceId;
    QString osName;
    QString osVersion;
    QString deviceModel;
    QString deviceBrand;
    QString deviceType;
    std::optional<QString> appId;
    std::optional<QString> appVersion;
    std::optional<QString> appBuild;
    QString locale;
    std::optional<QString> deviceLanguage;
    std::optional<QString> region;
    QString timezone;
    std::optional<QString> screenResolution;

    // The process-wide value over the standard defaults, collected on first use from any thread.
    static const DeviceContext &current();
    static DeviceContext collect(Defaults &defaults);

    // The pieces of `collect`, apart so their rules can be checked.
    // Installation id: "VandrelAnalytics_deviceId", made and stored when absent.
    static QString deviceIdFrom(Defaults &defaults);
    // major.minor, then .patch only when the patch is above 0; from an os-release VERSION_ID.
    static QString osVersionText(const QString &versionId);
    // The NAME and VERSION_ID of an os-release file's text.
    static std::pair<QString, QString> parseOsRelease(const QString &text);
    // The DMI product name (or "unknown"), replaced by a non-empty SIMULATOR_MODEL_IDENTIFIER.
    static QString deviceModelFrom(const QString &dmiProductName, const QByteArray &simulatorModel);
    // The primary screen's size in pixels as "WxH"; nothing without a GUI or a screen.
    static std::optional<QString> primaryScreenResolution();
};

} // namespace vandrel
