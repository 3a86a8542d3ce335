#include "app/model/Release.h"

#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"

#include <QJsonDocument>

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

QString deviceKey(AppleDevice device)
{
    return rawValue(device);
}

} // namespace

Release::Release(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<Release> Release::make(Values values)
{
    std::shared_ptr<Release> release(new Release(values.id));
    release->m_version = std::move(values.version);
    release->m_buildNumber = std::move(values.buildNumber);
    release->m_appStoreVersion = std::move(values.appStoreVersion);
    release->m_appStoreBuildNumber = std::move(values.appStoreBuildNumber);
    release->m_playStoreVersion = std::move(values.playStoreVersion);
    release->m_playStoreBuildNumber = std::move(values.playStoreBuildNumber);
    release->m_whatsNew = std::move(values.whatsNew);
    release->m_whatsNewSeparated = values.whatsNewSeparated;
    release->m_whatsNewPlay = std::move(values.whatsNewPlay);
    release->m_promoText = std::move(values.promoText);
    release->m_templateID = values.templateID;
    release->m_status = values.status;
    release->m_createdAt = values.createdAt;
    release->m_updatedAt = values.updatedAt.value_or(values.createdAt);
    return release;
}

std::shared_ptr<Release> Release::make(const QString &version)
{
    Values values;
    values.version = version;
    return make(std::move(values));
}

std::shared_ptr<Release> Release::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<Release>(new Release(id));
}

void Release::attachLoaded(const std::shared_ptr<Project> &project)
{
    m_project = project;
    project->m_releases.append(std::static_pointer_cast<Release>(shared_from_this()));
}

void Release::setProject(const std::shared_ptr<Project> &project)
{
    const std::shared_ptr<Project> old = m_project.lock();
    if (old == project)
        return;
    ModelContext *context = modelContext() ? modelContext() : (project ? project->modelContext() : nullptr);
    ModelContext::UndoGroup group(context, QStringLiteral("Move Release"));

    const auto self = std::static_pointer_cast<Release>(shared_from_this());
    const qsizetype oldIndex = old ? old->m_releases.indexOf(self) : -1;
    if (old && oldIndex >= 0)
        old->m_releases.removeAt(oldIndex);
    if (project)
        project->m_releases.append(self);
    m_project = project;

    const std::weak_ptr<Release> weakSelf = self;
    const std::weak_ptr<Project> weakOld = old;
    const std::weak_ptr<Project> weakNew = project;
    auto undo = [weakSelf, weakOld, weakNew, oldIndex]() {
        const auto release = weakSelf.lock();
        if (!release)
            return;
        if (const auto now = weakNew.lock()) {
            now->m_releases.removeAll(release);
            now->notifyOnly(QStringLiteral("releases"));
        }
        const auto before = weakOld.lock();
        if (before) {
            before->m_releases.insert(qBound<qsizetype>(0, oldIndex, before->m_releases.size()), release);
            before->notifyOnly(QStringLiteral("releases"));
        }
        release->m_project = before;
    };
    auto redo = [weakSelf, weakOld, weakNew]() {
        const auto release = weakSelf.lock();
        if (!release)
            return;
        if (const auto before = weakOld.lock()) {
            before->m_releases.removeAll(release);
            before->notifyOnly(QStringLiteral("releases"));
        }
        const auto now = weakNew.lock();
        if (now) {
            now->m_releases.append(release);
            now->notifyOnly(QStringLiteral("releases"));
        }
        release->m_project = now;
    };
    recordChange(QStringLiteral("project"), undo, redo);
    if (old)
        old->notifyOnly(QStringLiteral("releases"));
    if (project)
        project->notifyOnly(QStringLiteral("releases"));

    // Inside a store the relationship holds from both ends, so the other side joins the store.
    if (project && project->modelContext() && !modelContext())
        project->modelContext()->insert(self);
    else if (project && modelContext() && !project->modelContext())
        modelContext()->insert(project);
}

void Release::touch()
{
    setUpdatedAt(QDateTime::currentDateTimeUtc());
}

QString Release::storeVersion(PlatformFamily family) const
{
    const auto &own = family == PlatformFamily::google ? m_playStoreVersion : m_appStoreVersion;
    return own.value_or(m_version);
}

QString Release::storeBuildNumber(PlatformFamily family) const
{
    const auto &own = family == PlatformFamily::google ? m_playStoreBuildNumber : m_appStoreBuildNumber;
    if (own)
        return *own;
    return m_buildNumber.value_or(QString());
}

void Release::setStoreBuildNumber(const QString &text, PlatformFamily family)
{
    std::optional<QString> value = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    if (family == PlatformFamily::google)
        setPlayStoreBuildNumber(std::move(value));
    else
        setAppStoreBuildNumber(std::move(value));
}

LocaleTexts Release::whatsNewText(PlatformFamily family) const
{
    return family == PlatformFamily::google && m_whatsNewSeparated ? m_whatsNewPlay : m_whatsNew;
}

void Release::setWhatsNew(const LocaleTexts &texts, PlatformFamily family)
{
    if (family == PlatformFamily::google && m_whatsNewSeparated)
        setWhatsNewPlay(texts);
    else
        setWhatsNew(texts);
}

void Release::setWhatsNewSeparated(bool separated)
{
    if (m_whatsNewSeparated == separated)
        return;
    ModelContext::UndoGroup group(modelContext(), QStringLiteral("Release Notes"));
    setWhatsNewPlay(separated ? m_whatsNew : LocaleTexts());
    assign(m_whatsNewSeparated, separated, QStringLiteral("whatsNewSeparated"));
}

namespace {

template <typename Pick> QString label(const Release &release, Pick pick, bool joinNonEmpty)
{
    const QString apple = pick(PlatformFamily::apple);
    const QString google = pick(PlatformFamily::google);
    const auto project = release.project();
    if (!project || !RemoteFlags::enableGoogle())
        return apple;
    if (!project->hasGooglePlatforms())
        return apple;
    if (!project->hasApplePlatforms())
        return google;
    if (apple == google)
        return apple;
    if (!joinNonEmpty)
        return apple + separator + google;
    QStringList parts;
    for (const QString &part : {apple, google}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(separator);
}

} // namespace

QString Release::versionLabel() const
{
    return label(
        *this, [this](PlatformFamily family) { return storeVersion(family); }, false);
}

QString Release::buildLabel() const
{
    return label(
        *this, [this](PlatformFamily family) { return storeBuildNumber(family); }, true);
}

void Release::setStatus(ReleaseStatus status)
{
    if (status == m_status)
        return;
    if (status == ReleaseStatus::live) {
        markLive();
        return;
    }
    ModelContext::UndoGroup group(modelContext(), QStringLiteral("Status"));
    setStoredStatus(status);
    touch();
}

void Release::markLive()
{
    ModelContext::UndoGroup group(modelContext(), QStringLiteral("Status"));
    if (const auto owner = project()) {
        for (const auto &other : owner->releases()) {
            if (other->id() != id() && other->status() == ReleaseStatus::live) {
                other->setStoredStatus(ReleaseStatus::released);
                other->touch();
            }
        }
    }
    if (m_status != ReleaseStatus::live) {
        setStoredStatus(ReleaseStatus::live);
        touch();
    }
}

QByteArray Release::encodePlans(const DevicePlans &plans)
{
    QJsonObject object;
    for (auto it = plans.cbegin(); it != plans.cend(); ++it) {
        QJsonObject plan;
        const AppleDevicePlan &p = it.value();
        if (p.version)
            plan.insert(QStringLiteral("version"), *p.version);
        if (p.build)
            plan.insert(QStringLiteral("build"), *p.build);
        if (p.whatsNew)
            plan.insert(QStringLiteral("whatsNew"), toJson(*p.whatsNew));
        if (p.promoText)
            plan.insert(QStringLiteral("promoText"), toJson(*p.promoText));
        object.insert(it.key(), plan);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Release::DevicePlans> Release::decodePlans(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    DevicePlans plans;
    const QJsonObject object = document.object();
    try {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it->isObject())
                return std::nullopt;
            const QJsonObject plan = it->toObject();
            AppleDevicePlan p;
            JsonCoding::readOptional(plan, QStringLiteral("version"), p.version);
            JsonCoding::readOptional(plan, QStringLiteral("build"), p.build);
            JsonCoding::readOptional(plan, QStringLiteral("whatsNew"), p.whatsNew);
            JsonCoding::readOptional(plan, QStringLiteral("promoText"), p.promoText);
            plans.insert(it.key(), p);
        }
    } catch (const JsonDecodeError &) {
        return std::nullopt;
    }
    return plans;
}

Release::DevicePlans Release::appleDevicePlans() const
{
    if (!m_appleDevicePlansData)
        return {};
    return decodePlans(*m_appleDevicePlansData).value_or(DevicePlans());
}

void Release::storeAppleDevicePlans(const DevicePlans &plans)
{
    if (plans.isEmpty()) {
        setAppleDevicePlansData(std::nullopt);
        return;
    }
    setAppleDevicePlansData(encodePlans(plans));
}

std::optional<Release::AppleDevicePlan> Release::appleDevicePlan(AppleDevice device) const
{
    if (device == AppleDevice::iphone)
        return std::nullopt;
    const DevicePlans plans = appleDevicePlans();
    const auto it = plans.constFind(deviceKey(device));
    if (it == plans.constEnd())
        return std::nullopt;
    return *it;
}

bool Release::isDevicePartLinked(DevicePart part, AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (!plan)
        return true;
    switch (part) {
    case DevicePart::numbers:
        return !plan->version.has_value();
    case DevicePart::whatsNew:
        return !plan->whatsNew.has_value();
    case DevicePart::promoText:
        return !plan->promoText.has_value();
    }
    return true;
}

QString Release::deviceVersion(AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (plan && plan->version)
        return *plan->version;
    return storeVersion(PlatformFamily::apple);
}

QString Release::deviceBuildNumber(AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (plan && plan->version)
        return plan->build.value_or(QString());
    return storeBuildNumber(PlatformFamily::apple);
}

LocaleTexts Release::deviceWhatsNew(AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (plan && plan->whatsNew)
        return *plan->whatsNew;
    return whatsNewText(PlatformFamily::apple);
}

LocaleTexts Release::devicePromoText(AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (plan && plan->promoText)
        return *plan->promoText;
    return m_promoText;
}

void Release::setDeviceVersion(const QString &text, AppleDevice device)
{
    if (!isDevicePartLinked(DevicePart::numbers, device))
        updateDevicePlan(device, [&](AppleDevicePlan &plan) { plan.version = text; });
    else
        setAppStoreVersion(text);
}

void Release::setDeviceBuildNumber(const QString &text, AppleDevice device)
{
    if (!isDevicePartLinked(DevicePart::numbers, device))
        updateDevicePlan(device, [&](AppleDevicePlan &plan) { plan.build = text; });
    else
        setAppStoreBuildNumber(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void Release::setDeviceWhatsNew(const LocaleTexts &texts, AppleDevice device)
{
    if (!isDevicePartLinked(DevicePart::whatsNew, device))
        updateDevicePlan(device, [&](AppleDevicePlan &plan) { plan.whatsNew = texts; });
    else
        setWhatsNew(texts, PlatformFamily::apple);
}

void Release::setDevicePromoText(const LocaleTexts &texts, AppleDevice device)
{
    if (!isDevicePartLinked(DevicePart::promoText, device))
        updateDevicePlan(device, [&](AppleDevicePlan &plan) { plan.promoText = texts; });
    else
        setPromoText(texts);
}

void Release::setDevicePartLinked(bool linked, DevicePart part, AppleDevice device)
{
    if (device == AppleDevice::iphone)
        return;
    if (isDevicePartLinked(part, device) == linked)
        return;
    DevicePlans plans = appleDevicePlans();
    AppleDevicePlan plan = plans.value(deviceKey(device));
    switch (part) {
    case DevicePart::numbers:
        if (linked) {
            plan.version.reset();
            plan.build.reset();
        } else {
            plan.version = storeVersion(PlatformFamily::apple);
            plan.build = storeBuildNumber(PlatformFamily::apple);
        }
        break;
    case DevicePart::whatsNew:
        if (linked)
            plan.whatsNew.reset();
        else
            plan.whatsNew = whatsNewText(PlatformFamily::apple);
        break;
    case DevicePart::promoText:
        if (linked)
            plan.promoText.reset();
        else
            plan.promoText = m_promoText;
        break;
    }
    if (!plan.version && !plan.whatsNew && !plan.promoText)
        plans.remove(deviceKey(device));
    else
        plans.insert(deviceKey(device), plan);
    ModelContext::UndoGroup group(modelContext(), QStringLiteral("Device Plan"));
    storeAppleDevicePlans(plans);
    touch();
}

bool Release::devicePartDiffers(DevicePart part, AppleDevice device) const
{
    const auto plan = appleDevicePlan(device);
    if (!plan || isDevicePartLinked(part, device))
        return false;
    switch (part) {
    case DevicePart::numbers:
        return *plan->version != storeVersion(PlatformFamily::apple)
            || deviceBuildNumber(device) != storeBuildNumber(PlatformFamily::apple);
    case DevicePart::whatsNew:
        return *plan->whatsNew != whatsNewText(PlatformFamily::apple);
    case DevicePart::promoText:
        return *plan->promoText != m_promoText;
    }
    return false;
}

void Release::updateDevicePlan(AppleDevice device, const std::function<void(AppleDevicePlan &)> &change)
{
    DevicePlans plans = appleDevicePlans();
    AppleDevicePlan plan = plans.value(deviceKey(device));
    change(plan);
    plans.insert(deviceKey(device), plan);
    ModelContext::UndoGroup group(modelContext(), QStringLiteral("Device Plan"));
    storeAppleDevicePlans(plans);
    touch();
}

template <typename Self, typename Visit> void Release::eachColumn(Self &self, Visit visit)
{
    visit(QStringLiteral("version"), self.m_version);
    visit(QStringLiteral("buildNumber"), self.m_buildNumber);
    visit(QStringLiteral("appStoreVersion"), self.m_appStoreVersion);
    visit(QStringLiteral("appStoreBuildNumber"), self.m_appStoreBuildNumber);
    visit(QStringLiteral("playStoreVersion"), self.m_playStoreVersion);
    visit(QStringLiteral("playStoreBuildNumber"), self.m_playStoreBuildNumber);
    visit(QStringLiteral("whatsNew"), self.m_whatsNew);
    visit(QStringLiteral("whatsNewSeparated"), self.m_whatsNewSeparated);
    visit(QStringLiteral("whatsNewPlay"), self.m_whatsNewPlay);
    visit(QStringLiteral("promoText"), self.m_promoText);
    visit(QStringLiteral("appleDevicePlansData"), self.m_appleDevicePlansData);
    visit(QStringLiteral("templateID"), self.m_templateID);
    visit(QStringLiteral("numberingRaw"), self.m_numberingRaw);
    visit(QStringLiteral("status"), self.m_status);
    visit(QStringLiteral("createdAt"), self.m_createdAt);
    visit(QStringLiteral("updatedAt"), self.m_updatedAt);
}

void Release::encodeProperties(QJsonObject &row) const
{
    writeColumns(*this, row);
}

void Release::decodeProperties(const QJsonObject &row)
{
    readColumns(*this, row);
}

PersistentObject::RowKeys Release::rowKeys() const
{
    std::optional<QUuid> projectID;
    if (const auto owner = m_project.lock())
        projectID = owner->id();
    return {projectID, m_createdAt.toMSecsSinceEpoch(), m_updatedAt.toMSecsSinceEpoch()};
}
