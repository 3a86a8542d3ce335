#pragma once

#include "app/model/TargetPlatform.h"
#include "app/ui/publish/PublishStart.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BrandButton;
class Project;
class Release;

// What a publish button hands the publish sheet: the opener's project and release, the devices
// and store it was showing, and the content to start with.
struct PublishRequest
{
    std::shared_ptr<Project> project;
    std::shared_ptr<Release> release;
    QSet<TargetPlatform> devices;
    std::optional<PlatformFamily> store;
    std::optional<PublishStart> startWith;
};

// Presents the publish sheet for a request over a window; tests put a recorder in its place
// through the seam. Main thread.
namespace PublishSheetOpener {
using Handler = std::function<void(QWidget *over, const PublishRequest &request)>;
void open(QWidget *over, const PublishRequest &request);
Handler setHandler(Handler handler);
} // namespace PublishSheetOpener

// The one button every publish starts from: "Publish" (or "Publish What's New" for a release)
// with the paper plane; enabled when the project has a platform the stores take.
class PublishButton : public QWidget
{
    Q_OBJECT
public:
    PublishButton(QString label, bool iconOnly, PublishRequest request, QWidget *parent = nullptr);

    void setRequest(PublishRequest request);
    const PublishRequest &request() const { return m_request; }
    // Reads the project and the remote switch afresh.
    void sync();

    static bool isEnabledFor(const Project &project);
    static QString title(const QString &label, bool forRelease);
    static QString help(bool enabled, bool forRelease);

    BrandButton *button() const { return m_button; }

private:
    QString m_label;
    bool m_iconOnly;
    PublishRequest m_request;
    BrandButton *m_button;
};

// The bar three editor screens put at their foot: the publish button at the trailing edge.
class PublishFooter : public QWidget
{
    Q_OBJECT
public:
    explicit PublishFooter(PublishRequest request, QWidget *parent = nullptr);

    void setRequest(PublishRequest request);
    PublishButton *publishButton() const { return m_button; }

private:
    PublishButton *m_button;
};
