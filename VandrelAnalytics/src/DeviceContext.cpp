#include "DeviceContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <cmath>

namespace vandrel {

namespace {

QString readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64 * 1024)).trimmed();
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString DeviceContext::deviceIdFrom(Defaults &defaults)
{
    const QString key = QStringLiteral("VandrelAnalytics_deviceId");
    if (auto stored = defaults.string(key); stored && !stored->isEmpty())
        return *stored;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(key, id);
    return id;
}

QString DeviceContext::osVersionText(const QString &versionId)
{
    const QStringList parts = versionId.split(u'.');
    auto number = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    QString text = QStringLiteral("%1.%2").arg(number(0)).arg(number(1));
    if (number(2) > 0)
        text += QStringLiteral(".%1").arg(number(2));
    return text;
}

std::pair<QString, QString> DeviceContext::parseOsRelease(const QString &text)
{
    QString name, versionId;
    for (const QString &line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value[0]))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("VERSION_ID"))
            versionId = value;
    }
    return {name, versionId};
}

QString DeviceContext::deviceModelFrom(const QString &dmiProductName, const QByteArray &simulatorModel)
{
    if (!simulatorModel.isEmpty())
        return QString::fromUtf8(simulatorModel);
    return dmiProductName.isEmpty() ? QStringLiteral("unknown") : dmiProductName;
}

std::optional<QString> DeviceContext::primaryScreenResolution()
{
    // The framework links Qt Core only; the GUI application's primary screen is reached through its
    // properties, so a console host simply has no screen.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return std::nullopt;
    std::optional<QString> result;
    auto read = [&] {
        QObject *screen = app->property("primaryScreen").value<QObject *>();
        if (!screen)
            return;
        const QSize size = screen->property("size").toSize();
        const double ratio = screen->property("devicePixelRatio").toDouble();
        if (!size.isValid() || ratio <= 0)
            return;
        const auto width = qint64(std::trunc(size.width() * ratio));
        const auto height = qint64(std::trunc(size.height() * ratio));
        result = QStringLiteral("%1x%2").arg(width).arg(height);
    };
    if (QThread::currentThread() == app->thread())
        read();
    else
        QMetaObject::invokeMethod(app, read, Qt::BlockingQueuedConnection);
    return result;
}

DeviceContext DeviceContext::collect(Defaults &defaults)
{
    DeviceContext c;
    c.deviceId = deviceIdFrom(defaults);

    QString osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    const auto [name, versionId] = parseOsRelease(osRelease);
    c.osName = name.isEmpty() ? QStringLiteral("Linux") : name;
    c.osVersion = osVersionText(versionId);

    c.deviceModel = deviceModelFrom(
        readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name")), qgetenv("SIMULATOR_MODEL_IDENTIFIER"));
    const QString vendor = readSmallFile(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
    c.deviceBrand = vendor.isEmpty() ? QStringLiteral("unknown") : vendor;
    c.deviceType = QStringLiteral("desktop");

    c.screenResolution = primaryScreenResolution();

    if (QCoreApplication::instance()) {
        // The application's identity as a reverse-domain name, like a bundle identifier.
        QString appId = QCoreApplication::applicationName();
        const QString domain = QCoreApplication::organizationDomain();
        if (!domain.isEmpty() && !appId.isEmpty()) {
            QStringList parts = domain.split(u'.', Qt::SkipEmptyParts);
            std::reverse(parts.begin(), parts.end());
            appId = parts.join(u'.') + u'.' + appId;
        }
        c.appId = nonEmpty(appId);
        c.appVersion = nonEmpty(QCoreApplication::applicationVersion());
        const QVariant build = QCoreApplication::instance()->property("applicationBuild");
        if (build.typeId() == QMetaType::QString)
            c.appBuild = nonEmpty(build.toString());
    }

    const QLocale locale = QLocale::system();
    c.locale = locale.name();
    const QStringList languages = locale.uiLanguages();
    if (!languages.isEmpty())
        c.deviceLanguage = languages.first();
    if (locale.territory() != QLocale::AnyTerritory)
        c.region = QLocale::territoryToCode(locale.territory());

    c.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return c;
}

const DeviceContext &DeviceContext::current()
{
    static const DeviceContext context = collect(*Defaults::standard());
    return context;
}

} // namespace vandrel
