#include "app/compose/FontCatalog.h"

#include "app/core/ProcessExit.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <functional>
#include <future>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString sans = QStringLiteral("DejaVu Sans");
const QString serif = QStringLiteral("DejaVu Serif");
const QString mono = QStringLiteral("DejaVu Sans Mono");

// The Noto faces of each script the store languages are written in (fonts-noto-core), sans and
// serif; the first line covers Latin, Greek and Cyrillic for families that lack some of them.
struct ScriptFaces
{
    const char *sans;
    const char *serif;
};

const ScriptFaces scriptFaces[] = {
    {"Noto Sans", "Noto Serif"},
    {"Noto Sans Arabic", "Noto Naskh Arabic"},
    {"Noto Sans Hebrew", "Noto Serif Hebrew"},
    {"Noto Sans Devanagari", "Noto Serif Devanagari"},
    {"Noto Sans Bengali", "Noto Serif Bengali"},
    {"Noto Sans Gurmukhi", "Noto Serif Gurmukhi"},
    {"Noto Sans Gujarati", "Noto Serif Gujarati"},
    {"Noto Sans Tamil", "Noto Serif Tamil"},
    {"Noto Sans Telugu", "Noto Serif Telugu"},
    {"Noto Sans Kannada", "Noto Serif Kannada"},
    {"Noto Sans Malayalam", "Noto Serif Malayalam"},
    {"Noto Sans Sinhala", "Noto Serif Sinhala"},
    {"Noto Sans Thai", "Noto Serif Thai"},
    {"Noto Sans Lao", "Noto Serif Lao"},
    {"Noto Sans Khmer", "Noto Serif Khmer"},
    {"Noto Sans Myanmar", "Noto Serif Myanmar"},
    {"Noto Sans Georgian", "Noto Serif Georgian"},
    {"Noto Sans Armenian", "Noto Serif Armenian"},
    {"Noto Sans Ethiopic", "Noto Serif Ethiopic"},
};

// Symbols no script face has (arrows, stars, check marks), in every kind.
const char *const symbolFaces[] = {"Noto Sans Symbols", "Noto Sans Symbols2"};

// The region suffix of the Noto CJK face for a language code, empty when the language is not
// written with Han characters. Traditional Chinese of Hong Kong and Macau has its own forms.
QString cjkRegion(QStringView locale)
{
    const QStringList parts = locale.toString().toLower().replace(u'_', u'-').split(u'-');
    const QString &language = parts.front();
    if (language == u"ja")
        return QStringLiteral("JP");
    if (language == u"ko")
        return QStringLiteral("KR");
    if (language != u"zh" && language != u"yue")
        return {};
    if (parts.contains(u"hk") || parts.contains(u"mo"))
        return QStringLiteral("HK");
    if (parts.contains(u"hant") || parts.contains(u"tw") || language == u"yue")
        return QStringLiteral("TC");
    return QStringLiteral("SC");
}

const FontCatalog::Substitution &entryFor(QStringView requested)
{
    for (const auto &s : FontCatalog::table())
        if (s.requested == requested)
            return s;
    return FontCatalog::table().front();
}

QStringList buildFallbacks(FontCatalog::Kind kind, const QString &region)
{
    QStringList faces;
    auto add = [&](const QString &face) {
        if (!faces.contains(face) && FontCatalog::isInstalled(face))
            faces << face;
    };
    if (kind == FontCatalog::Kind::mono)
        add(QStringLiteral("Noto Sans Mono"));
    for (const ScriptFaces &script : scriptFaces) {
        const QString serifFace = QString::fromLatin1(script.serif);
        if (kind == FontCatalog::Kind::serif && FontCatalog::isInstalled(serifFace))
            add(serifFace);
        else
            add(QString::fromLatin1(script.sans));
    }
    // The listing's own CJK face first: Han characters take its forms.
    QStringList regions {QStringLiteral("JP"), QStringLiteral("KR"), QStringLiteral("SC"), QStringLiteral("TC"),
        QStringLiteral("HK")};
    if (!region.isEmpty()) {
        regions.removeAll(region);
        regions.prepend(region);
    }
    for (const QString &r : regions) {
        switch (kind) {
        case FontCatalog::Kind::serif:
            if (FontCatalog::isInstalled(QStringLiteral("Noto Serif CJK ") + r)) {
                add(QStringLiteral("Noto Serif CJK ") + r);
                break;
            }
            add(QStringLiteral("Noto Sans CJK ") + r);
            break;
        case FontCatalog::Kind::mono:
            add(QStringLiteral("Noto Sans Mono CJK ") + r);
            add(QStringLiteral("Noto Sans CJK ") + r);
            break;
        case FontCatalog::Kind::sans:
            add(QStringLiteral("Noto Sans CJK ") + r);
            break;
        }
    }
    for (const char *face : symbolFaces)
        add(QString::fromLatin1(face));
    return faces;
}

// The files that hold the CJK faces the fallbacks name: a collection per kind and weight, with
// a face for each region.
QStringList cjkCollectionFiles()
{
    QStringList files;
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
    if (!objects)
        return files;
    for (const char *kind : {"Noto Sans CJK ", "Noto Serif CJK ", "Noto Sans Mono CJK "}) {
        for (const char *region : {"JP", "KR", "SC", "TC", "HK"}) {
            const QByteArray family = QByteArray(kind) + region;
            FcPattern *pattern = FcPatternCreate();
            if (!pattern)
                continue;
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
            if (FcFontSet *set = FcFontList(nullptr, pattern, objects)) {
                for (int i = 0; i < set->nfont; ++i) {
                    FcChar8 *file = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                        continue;
                    const QString path = QFile::decodeName(reinterpret_cast<const char *>(file));
                    // Only files on disk: faces already given from memory have made-up names.
                    if (path.startsWith(u'/') && !files.contains(path))
                        files << path;
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pattern);
        }
    }
    FcObjectSetDestroy(objects);
    std::sort(files.begin(), files.end());
    return files;
}

// A whole font file mapped read-only for the rest of the process; empty when it cannot be.
QByteArray mapForProcess(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info = {};
    void *data = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        data = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED)
        return {};
    return QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(info.st_size));
}

} // namespace

QStringList FontCatalog::shareCollections()
{
    static std::once_flag once;
    static QStringList shared;
    std::call_once(once, [] {
        // The database is filled first, so the faces given from memory come after the same faces
        // from their files and take their place for every later lookup.
        (void)QFontDatabase::families();
        for (const QString &file : cjkCollectionFiles()) {
            const QByteArray data = mapForProcess(file);
            if (data.isEmpty())
                continue;
            // The mapping stays for the process: the database and every thread's faces read it.
            void *pages = const_cast<char *>(data.constData());
            if (QFontDatabase::addApplicationFontFromData(data) < 0) {
                ::munmap(pages, size_t(data.size()));
                continue;
            }
            // Registering read every face's character map, pages drawing may never need: they
            // leave this mapping (the file's pages stay cached) and come back as faces read them.
            ::madvise(pages, size_t(data.size()), MADV_DONTNEED);
            shared << file;
        }
    });
    return shared;
}

void FontCatalog::onTextThread(const std::function<void()> &work)
{
    thread_local bool onIt = false;
    if (onIt) {
        work();
        return;
    }
    static QThreadPool *const text = [] {
        auto *pool = new QThreadPool; // for the process: text may be drawn while it quits
        pool->setObjectName(QStringLiteral("text"));
        pool->setMaxThreadCount(1);
        ProcessExit::waitAtEnd(pool);
        return pool;
    }();
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    text->start([&] {
        onIt = true;
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        onIt = false;
    });
    finished.get();
}

const QList<FontCatalog::Substitution> &FontCatalog::table()
{
    // Packages: fonts-inter, fonts-quicksand, fonts-crosextra-caladea, fonts-lato, fonts-urw-base35,
    // fonts-liberation2, fonts-dejavu-core, fonts-league-spartan, fonts-comic-neue.
    static const QList<Substitution> substitutions {
        {QStringLiteral("system"), {QStringLiteral("Inter")}, sans, Kind::sans},
        {QStringLiteral("rounded"), {QStringLiteral("Quicksand")}, sans, Kind::sans},
        {QStringLiteral("serif"), {QStringLiteral("Caladea")}, serif, Kind::serif},
        {QStringLiteral("New York"), {QStringLiteral("Caladea")}, serif, Kind::serif},
        {QStringLiteral("Avenir Next"), {QStringLiteral("Lato")}, sans, Kind::sans},
        {QStringLiteral("Helvetica Neue"), {QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans")}, sans,
            Kind::sans},
        {QStringLiteral("Georgia"), {QStringLiteral("C059")}, serif, Kind::serif},
        {QStringLiteral("Palatino"), {QStringLiteral("P052")}, serif, Kind::serif},
        {QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono"), QStringLiteral("Nimbus Mono PS")}, mono,
            Kind::mono},
        {QStringLiteral("Menlo"), {QStringLiteral("DejaVu Sans Mono")}, mono, Kind::mono},
        {QStringLiteral("Futura"), {QStringLiteral("League Spartan"), QStringLiteral("URW Gothic")}, sans, Kind::sans},
        {QStringLiteral("Marker Felt"), {QStringLiteral("Comic Neue")}, sans, Kind::sans},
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
    const Substitution &entry = entryFor(requested);
    for (const auto &candidate : entry.installed)
        if (isInstalled(candidate))
            return candidate;
    return entry.fallback;
}

QString FontCatalog::emojiFamily()
{
    static const QString emoji = QStringLiteral("Noto Color Emoji");
    return isInstalled(emoji) ? emoji : QString();
}

QStringList FontCatalog::screenFamilies(QStringView requested)
{
    QStringList families {family(requested)};
    if (const QString emoji = emojiFamily(); !emoji.isEmpty())
        families << emoji;
    return families;
}

QStringList FontCatalog::scriptFallbacks(QStringView requested, QStringView locale)
{
    const Kind kind = entryFor(requested).kind;
    const QString region = cjkRegion(locale);
    static QMutex mutex;
    static QHash<QString, QStringList> known;
    const QString key = QString::number(int(kind)) + region;
    {
        QMutexLocker lock(&mutex);
        if (auto it = known.constFind(key); it != known.constEnd())
            return *it;
    }
    const QStringList faces = buildFallbacks(kind, region);
    QMutexLocker lock(&mutex);
    known.insert(key, faces);
    return faces;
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

bool FontCatalog::covers(const QString &family, char32_t character)
{
    static QMutex mutex;
    static QHash<QString, QHash<char32_t, bool>> known;
    {
        QMutexLocker lock(&mutex);
        const auto &characters = known[family];
        if (auto it = characters.constFind(character); it != characters.constEnd())
            return *it;
    }
    bool has = false;
    if (isInstalled(family)) {
        onTextThread([&] {
            // Without merging the metrics answer for the family's own face, not for its fallbacks.
            QFont probe(family);
            probe.setStyleStrategy(QFont::NoFontMerging);
            has = QFontMetricsF(probe).inFontUcs4(uint(character));
        });
    }
    QMutexLocker lock(&mutex);
    known[family].insert(character, has);
    return has;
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
