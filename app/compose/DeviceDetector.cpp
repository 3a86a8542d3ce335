/*
 * Guesses which device a screenshot belongs to, taking pixel size as the strongest evidence, path
 * words next and the rest of the batch last. detect() runs matchSize() and lets namedPlatforms()
 * confirm a guess or narrow an open question; resolveByFolder() then takes a batch of such results
 * and fills in the undecided ones. A result without a device still carries the options in
 * question, and the later steps choose only among those.
 */
#include "app/compose/DeviceDetector.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Splits narrow screens from wide ones by shorter side over longer side: 1290×2796 gives 0.461 and
// falls below, 1600×2560 gives 0.625 and falls above.
constexpr double aspectSplit = 0.59;
constexpr double tolerance = 0.06;
constexpr double fallbackTolerance = 0.12;

QList<TargetPlatform> inPlatformOrder(QList<TargetPlatform> platforms)
{
    // Enum order makes the outcome independent of the order in which the caller lists the
    // candidates; ties in the later distance sort fall back to it.
    std::stable_sort(platforms.begin(), platforms.end(),
        [](TargetPlatform a, TargetPlatform b) { return static_cast<int>(a) < static_cast<int>(b); });
    return platforms;
}

// Lower-cased maximal runs of letters.
QStringList wordsOf(const QString &lower)
{
    QStringList words;
    QString current;
    for (const QChar c : lower) {
        if (c.isLetter()) {
            current += c;
        } else if (!current.isEmpty()) {
            words << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        words << current;
    return words;
}

QSet<TargetPlatform> namedIn(const QString &part)
{
    const QString p = part.toLower();
    const QStringList words = wordsOf(p);
    auto has = [&](const char *text) { return p.contains(QLatin1StringView(text)); };
    // Short names must match a whole run of letters, since a substring test would find "tab" in
    // "table" and "phone" in "iphone". Digits and punctuation end a run, so "tv2" still counts as
    // "tv".
    auto word = [&](const char *text) { return words.contains(QLatin1StringView(text)); };

    QSet<TargetPlatform> n;
    if (has("ipad"))
        n << TargetPlatform::ipados;
    if (has("iphone"))
        n << (has("duo") ? TargetPlatform::iphoneDuo : TargetPlatform::ios);
    if (has("macos") || has("macbook") || has("desktop") || word("mac"))
        n << TargetPlatform::macos;
    if (has("appletv") || has("tvos") || word("tv"))
        n << TargetPlatform::tvos;
    if (has("watch"))
        n << TargetPlatform::watchos;
    if (has("vision"))
        n << TargetPlatform::visionos;
    if (has("chromebook") || has("chromeos"))
        n << TargetPlatform::chromeOS;
    const bool android = has("android") || has("pixel") || has("galaxy");
    const bool tablet = has("tablet") || word("tab");
    if (android && tablet) {
        n << TargetPlatform::androidTablet;
    } else if (android) {
        n << TargetPlatform::android << TargetPlatform::androidTablet;
    } else if (tablet && !has("ipad")) {
        n << TargetPlatform::ipados << TargetPlatform::androidTablet;
    }
    if (word("phone") || word("phones"))
        n << TargetPlatform::ios << TargetPlatform::android;
    return n;
}

} // namespace

// A size may belong to two platforms: 1080×2340 is listed for ios and android, 1600×2560 for macos
// and androidTablet. matchSize() then names no single device when both are candidates.
QList<QSize> DeviceDetector::exactSizes(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::ios:
        return {{1320, 2868}, {1290, 2796}, {1206, 2622}, {1179, 2556}, {1284, 2778}, {1242, 2688}, {1170, 2532},
            {1125, 2436}, {1080, 2340}, {1242, 2208}, {828, 1792}, {750, 1334}, {640, 1136}};
    case TargetPlatform::iphoneDuo:
        return {{1398, 2034}, {2007, 2853}};
    case TargetPlatform::ipados:
        return {{2064, 2752}, {2048, 2732}, {1668, 2420}, {1668, 2388}, {1640, 2360}, {1620, 2160}, {1536, 2048},
            {1488, 2266}, {1668, 2224}};
    case TargetPlatform::macos:
        return {{1800, 2880}, {1600, 2560}, {900, 1440}, {800, 1280}};
    case TargetPlatform::android:
        return {{1080, 2340}};
    case TargetPlatform::androidTablet:
        return {{1600, 2560}};
    default:
        return {};
    }
}

bool DeviceDetector::isStrict(TargetPlatform platform)
{
    return platform == TargetPlatform::ios || platform == TargetPlatform::iphoneDuo
        || platform == TargetPlatform::ipados || platform == TargetPlatform::macos;
}

double DeviceDetector::aspect(TargetPlatform platform)
{
    const ScreenshotSize size = screenshotSize(platform);
    return double(std::min(size.width, size.height)) / double(std::max(size.width, size.height));
}

DeviceDetector::Result DeviceDetector::matchSize(int width, int height, const QList<TargetPlatform> &candidates)
{
    const QList<TargetPlatform> sorted = inPlatformOrder(candidates);
    if (width <= 0 || height <= 0 || sorted.isEmpty())
        return {std::nullopt, sorted, false};

    const int s = std::min(width, height);
    const int l = std::max(width, height);
    const double a = double(s) / double(l);
    auto distance = [a](TargetPlatform p) { return std::abs(aspect(p) - a); };

    QList<TargetPlatform> r;
    for (TargetPlatform p : sorted)
        if ((aspect(p) < aspectSplit) == (a < aspectSplit))
            r << p;
    // When no candidate is on the shot's side of the split, all of them stay in play, so r is
    // never empty from here on.
    if (r.isEmpty())
        r = sorted;
    std::stable_sort(r.begin(), r.end(), [&](TargetPlatform x, TargetPlatform y) { return distance(x) < distance(y); });

    const QSize key(s, l);
    QList<TargetPlatform> exact;
    // Exact sizes are tested against all candidates, not just r, because a store size outweighs
    // the split.
    for (TargetPlatform p : sorted)
        if (exactSizes(p).contains(key))
            exact << p;
    if (exact.size() == 1)
        return {exact.front(), r, true};
    if (exact.size() > 1)
        return {std::nullopt, exact, false};

    // A store size of a device the project does not target: say nothing rather than guess.
    for (TargetPlatform p : allCases<TargetPlatform>())
        if (isStrict(p) && !sorted.contains(p) && exactSizes(p).contains(key))
            return {std::nullopt, r, false};

    QList<TargetPlatform> x, y;
    for (TargetPlatform p : r)
        if (distance(p) <= tolerance)
            x << p;
    // A strict platform's shot would normally have matched an exact size above, so among close
    // ratios a non-strict platform is preferred. Strict ones count only when no non-strict one is
    // close.
    for (TargetPlatform p : x)
        if (!isStrict(p))
            y << p;
    if (y.size() == 1)
        return {y.front(), r, false};
    if (y.size() > 1)
        return {std::nullopt, y, false};
    if (x.size() == 1)
        return {x.front(), r, false};
    if (x.size() > 1)
        return {std::nullopt, x, false};

    // Nothing was within 0.06, so take the nearest non-strict platform, or the nearest of all if
    // every one is strict, and accept it up to 0.12 away.
    TargetPlatform first = r.front();
    for (TargetPlatform p : r) {
        if (!isStrict(p)) {
            first = p;
            break;
        }
    }
    if (distance(first) <= fallbackTolerance)
        return {first, r, false};
    return {std::nullopt, r, false};
}

QList<TargetPlatform> DeviceDetector::namedPlatforms(const QString &path, const QList<TargetPlatform> &candidates)
{
    QString stripped = path;
    const int slash = int(stripped.lastIndexOf(u'/'));
    const int dot = int(stripped.lastIndexOf(u'.'));
    // Drop the extension, but only when the dot lies past the first character of the file name:
    // "a/b.png" becomes "a/b", while "a/.png" and a dot in a folder name are left alone.
    if (dot > slash + 1)
        stripped.truncate(dot);
    QStringList parts = stripped.split(u'/', Qt::SkipEmptyParts);
    const QSet<TargetPlatform> allowed(candidates.begin(), candidates.end());

    int looked = 0;
    for (auto it = parts.crbegin(); it != parts.crend() && looked < 4; ++it, ++looked) {
        const QSet<TargetPlatform> named = namedIn(*it);
        QList<TargetPlatform> hit;
        for (TargetPlatform p : allCases<TargetPlatform>())
            if (named.contains(p) && allowed.contains(p))
                hit << p;
        // The part nearest the file wins. A part naming only platforms outside the candidates does
        // not stop the search: with android as the sole candidate, "Android/iPad/1.png" passes
        // over iPad and returns android.
        if (!hit.isEmpty())
            return hit;
    }
    return {};
}

DeviceDetector::Result DeviceDetector::detect(
    int width, int height, const QList<TargetPlatform> &candidates, const QString &path)
{
    Result z = matchSize(width, height, candidates);
    if (z.sure)
        return z;
    const QList<TargetPlatform> named = namedPlatforms(path, candidates);
    if (named.isEmpty())
        return z;
    if (z.device) {
        // Words only confirm a size guess; when they name another device the guess stays, with
        // sure left false.
        z.sure = named.contains(*z.device);
        return z;
    }
    QList<TargetPlatform> f;
    for (TargetPlatform p : z.options)
        if (named.contains(p))
            f << p;
    // 1080×2340 with ios and android as candidates is undecided by size; a folder called "Pixel"
    // leaves android alone and settles it.
    if (f.size() == 1)
        return {f.front(), z.options, true};
    if (f.isEmpty())
        return z;
    return {std::nullopt, f, false};
}

QList<std::optional<TargetPlatform>> DeviceDetector::resolveByFolder(
    const QList<Shot> &shots, const QList<QPair<TargetPlatform, QString>> &known)
{
    QList<std::optional<TargetPlatform>> chosen;
    for (const Shot &shot : shots)
        chosen << shot.result.device;

    // Two passes, so that shots settled in the first serve as evidence for the rest in the second.
    // Devices already chosen are never changed.
    for (int pass = 0; pass < 2; ++pass) {
        QHash<TargetPlatform, QSet<QString>> folders;
        for (const auto &[device, folder] : known)
            folders[device].insert(folder);
        QHash<QPair<int, int>, QSet<TargetPlatform>> sizes;
        for (qsizetype i = 0; i < shots.size(); ++i) {
            if (!chosen[i])
                continue;
            folders[*chosen[i]].insert(shots[i].folder);
            // Width and height are not swapped here, so portrait and landscape shots of one device
            // count as different sizes.
            sizes[{shots[i].size.width(), shots[i].size.height()}].insert(*chosen[i]);
        }

        // The maps stay as they were at the start of the pass.
        QList<std::optional<TargetPlatform>> next = chosen;
        for (qsizetype i = 0; i < shots.size(); ++i) {
            if (chosen[i])
                continue;
            const Shot &shot = shots[i];
            const QList<TargetPlatform> &options = shot.result.options;

            const auto sameSize = sizes.constFind({shot.size.width(), shot.size.height()});
            if (sameSize != sizes.constEnd() && sameSize->size() == 1 && options.contains(*sameSize->begin())) {
                next[i] = *sameSize->begin();
                continue;
            }
            QList<TargetPlatform> sameFolder;
            for (TargetPlatform p : options)
                if (folders.value(p).contains(shot.folder))
                    sameFolder << p;
            if (sameFolder.size() == 1) {
                next[i] = sameFolder.front();
                continue;
            }
            QList<TargetPlatform> nowhereElse;
            // A device is kept here if it has been seen in no folder but this one. With options
            // ios and android, ios files only in folder A and no android files yet, a shot in
            // folder B becomes android.
            for (TargetPlatform p : options) {
                QSet<QString> elsewhere = folders.value(p);
                elsewhere.remove(shot.folder);
                if (elsewhere.isEmpty())
                    nowhereElse << p;
            }
            if (nowhereElse.size() == 1)
                next[i] = nowhereElse.front();
        }
        chosen = next;
    }
    return chosen;
}
