#pragma once

#include "VandrelAnalytics/Export.h"
#include "VandrelAnalytics/VandrelAnalyticsConfig.h"

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class VandrelPersonIdStore;

namespace vandrel {
class AnalyticsCore;
}

// The framework's front object: one per process (`shared()`), used on the main thread only.
// The host configures it once at start-up and then tracks screens, clicks and events; rows are
// queued per stream, kept across restarts and sent in batches to the analytics back end.
// No operation throws.
class VANDREL_EXPORT VandrelAnalytics
{
public:
    // Row categories of the public tracking calls, with their raw texts.
    enum class Category { screenView, click, custom };
    static QString rawValue(Category category);
    static std::optional<Category> categoryFromRaw(const QString &raw);

    static VandrelAnalytics &shared();
    // The framework version every event row carries ("0.4.0").
    static QString sdkVersion();

    void configure(const VandrelAnalyticsConfig &config);
    // A configuration of that key with every other field at its default (every stream off).
    void configure(const QString &projectKey);

    bool isConfigured() const;
    // Configured, the configuration's events switch on and the events stream enabled.
    bool isEnabled() const;
    // Switches the events stream only; off discards its queued rows.
    void setEnabled(bool enabled);

    std::optional<QString> currentScreen() const;
    // An empty text counts as none; a change writes a sign-in or sign-out row.
    void setUserId(const std::optional<QString> &userId);

    void trackScreen(
        const QString &name, const std::optional<QVariantMap> &properties = std::nullopt, bool debugOverride = false);
    void trackClick(
        const QString &name, const std::optional<QVariantMap> &properties = std::nullopt, bool debugOverride = false);
    void trackEvent(
        const QString &name, const std::optional<QVariantMap> &properties = std::nullopt, bool debugOverride = false);
    void track(const QString &name, Category category, const std::optional<QVariantMap> &properties = std::nullopt,
        bool debugOverride = false);

    // Sends what every stream has queued; finishes when all four streams are done.
    QFuture<void> flush();

    // Where the anonymous person id is kept (by default the system keyring). Set before the first
    // `configure` to take effect; nullptr restores the default.
    void setPersonIdStore(std::shared_ptr<VandrelPersonIdStore> store);

    VandrelAnalytics(const VandrelAnalytics &) = delete;
    VandrelAnalytics &operator=(const VandrelAnalytics &) = delete;

private:
    friend class vandrel::AnalyticsCore;
    VandrelAnalytics();
    ~VandrelAnalytics();

    vandrel::AnalyticsCore *d;
};
