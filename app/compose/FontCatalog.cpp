#include "app/compose/FontCatalog.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>

namespace {

const QString sans = QStringLiteral("DejaVu Sans");
const QString serif = QStringLiteral("DejaVu Serif");
const QString mono = QStringLiteral("DejaVu Sans Mono");

} // namespace

const QList<FontCatalog::Substitution> &FontCatalog::table()
{
    // Packages: fonts-inter, fonts-quicksand, fonts-crosextra-caladea, fonts-lato, fonts-urw-base35,
    // fonts-liberation2, fonts-dejavu-core, fonts-league-spartan, fonts-comic-neue.
    static const QList<Substitution> substitutions {
        {QStringLiteral("system"), {QStringLiteral("Inter")}, sans},
        {QStringLiteral("rounded"), {QStringLiteral("Quicksand")}, sans},
        {QStringLiteral("serif"), {QStringLiteral("Caladea")}, serif},
        {QStringLiteral("New York"), {QStringLiteral("Caladea")}, serif},
        {QStringLiteral("Avenir Next"), {QStringLiteral("Lato")}, sans},
        {QStringLiteral("Helvetica Neue"), {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans")}, sans},
        {QStringLiteral("Georgia"), {QStringLiteral("C059")}, serif},
        {QStringLiteral("Palatino"), {QStringLiteral("P052")}, serif},
        {QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS")}, mono},
        {QStringLiteral("Menlo"), {QStringLiteral("DejaVu Sans Mono")}, mono},
        {QStringLiteral("Futura"), {QStringLiteral("League Spartan"), QStringLiteral("URW Gothic")}, sans},
        {QStringLiteral("Marker Felt"), {QStringLiteral("Comic Neue")}, sans},
    };
    return substitutions;
}

bool FontCatalog::isInstalled(const QString &family)
{
    static QMutex mutex;
    static QHash<QString, bool> known;
    QMutexLocker lock(&mutex);
    auto it = known.constFind(family);
    if (it != known.constEnd())
        return *it;
    const bool installed = QFontDatabase::hasFamily(family);
    known.insert(family, installed);
    return installed;
}

QString FontCatalog::family(QStringView requested)
{
    const Substitution *entry = nullptr;
    for (const auto &s : table()) {
        if (s.requested == requested) {
            entry = &s;
            break;
        }
    }
    if (!entry)
        entry = &table().front();
    for (const auto &candidate : entry->installed)
        if (isInstalled(candidate))
            return candidate;
    return entry->fallback;
}

const QPaintDevice *FontCatalog::referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 72 dots per inch.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

QFont FontCatalog::font(QStringView requested, double pixelSize, bool bold, bool italic, const QPaintDevice *target)
{
    QFont font(family(requested));
    // Point sizes keep fractions, pixel sizes would not: convert through the device's resolution.
    const int dpi = (target ? target : referenceDevice())->logicalDpiY();
    font.setPointSizeF((pixelSize > 0 ? pixelSize : 1.0) * 72.0 / double(dpi > 0 ? dpi : 72));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    // Grey-scale edges and no hinting: the same letters at any size and on every machine.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}
