/*
 * Reads and edits what belongs to a numbered screen: template, name, texts and styles in the
 * project's string-keyed maps, and the image files on disk. The key builders fix the order of a
 * key's parts, with the screen first in text keys and last in style keys, and the renumbering
 * helpers match on that order. Setters copy a map, change it and store it whole. Deleting, moving
 * and renumbering instead edit a ScreenMaps snapshot, store it once and have ScreenFiles renumber
 * the files to match. Headline, template and style setters also mark the publish manifest; names
 * and creative lines do not.
 */
#include "app/model/ProjectScreens.h"

#include "app/model/MediaFiles.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/PublishManifest.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <limits>

namespace ProjectScreens {

namespace {

// Separates the parts of a key. Prefix and suffix matches include it, which tells screen 1 from
// screen 11: "11|de" does not start with "1|".
const QChar bar = QLatin1Char('|');

// Turns a working map back into the optional form the project holds. It is the counterpart of
// orEmpty: an absent map that is read and stored unchanged stays absent.
template <typename V> std::optional<QMap<QString, V>> stored(QMap<QString, V> map)
{
    if (map.isEmpty())
        return std::nullopt;
    return map;
}

// Returns a copy the caller may edit freely, without first checking whether the project has the
// map.
template <typename V> QMap<QString, V> orEmpty(const std::optional<QMap<QString, V>> &map)
{
    return map.value_or(QMap<QString, V> {});
}

// A screen number as written in keys: decimal with an optional sign. Numbers beyond what a
// screen can be are not screens (a damaged backup must not make the count run away).
std::optional<int> keyNumber(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.mid(1);
    }
    // Catches both an empty text and a lone sign.
    if (text.isEmpty())
        return std::nullopt;
    // Wider than int so that the limit check after each digit comes in time: the value is below
    // 2147483647 when the next digit is added, and ten times that still fits.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The largest int itself is refused too. The highest number accepted is 2147483646, so a
        // count taken from a key can still be raised by one, as duplicateScreen does.
        if (value >= std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

// The screen count the maps alone give: the headline, template, name and style keys.
int mapScreenCount(const Project &project)
{
    // Starting at 0 means that empty maps give 0 and that zero or negative keys never raise the
    // count.
    int count = 0;
    const auto consider = [&count](QStringView part) {
        if (const auto n = keyNumber(part))
            count = std::max(count, *n);
    };
    if (const auto &map = project.headlineByScreenLocale()) {
        for (const QString &key : map->keys()) {
            // Headline keys begin with the screen, so "3|de" gives 3. A key without a bar is tried
            // whole.
            const qsizetype cut = key.indexOf(bar);
            consider(cut < 0 ? QStringView(key) : QStringView(key).left(cut));
        }
    }
    if (const auto &map = project.templateIDByScreen()) {
        for (const QString &key : map->keys())
            consider(key);
    }
    if (const auto &map = project.screenNames()) {
        for (const QString &key : map->keys())
            consider(key);
    }
    if (const auto &map = project.templateOverridesByDeviceScreen()) {
        // Style keys end with the screen. Without a bar lastIndexOf gives -1, and the whole key is
        // tried.
        for (const QString &key : map->keys())
            consider(QStringView(key).mid(key.lastIndexOf(bar) + 1));
    }
    return count;
}

QString number(int screen)
{
    return QString::number(screen);
}

// "from" -> "to" for a map keyed by the screen number alone: `to` gets from's entry, if any.
template <typename V> void renumberWhole(QMap<QString, V> &map, int from, int to)
{
    // When `from` has no entry nothing happens, and an entry already under `to` stays.
    const auto it = map.constFind(number(from));
    if (it == map.cend())
        return;
    // Copied before the removal, which invalidates the iterator.
    const V value = *it;
    map.remove(number(from));
    map.insert(number(to), value);
}

// Keys beginning with "from|" get "to|" in front of the same rest.
template <typename V> void renumberLeading(QMap<QString, V> &map, int from, int to)
{
    // For 2 to 5, "2|de" becomes "5|de" while "21|de" is left alone.
    const QString oldPrefix = number(from) + bar;
    // Matches are collected first, since removing and inserting inside the loop would disturb the
    // iteration and could visit an entry that was just moved.
    QList<std::pair<QString, V>> moved;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().startsWith(oldPrefix))
            moved.append({it.key(), it.value()});
    }
    for (const auto &entry : moved)
        map.remove(entry.first);
    for (const auto &[key, value] : moved)
        map.insert(number(to) + bar + key.mid(oldPrefix.size()), value);
}

// Keys ending with "|from" get the same front and "|to".
template <typename V> void renumberTrailing(QMap<QString, V> &map, int from, int to)
{
    // The leading bar matters as in renumberLeading: for screen 1 the suffix is "|1", which a key
    // ending in "|11" does not have.
    const QString oldSuffix = bar + number(from);
    QList<std::pair<QString, V>> moved;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().endsWith(oldSuffix))
            moved.append({it.key(), it.value()});
    }
    for (const auto &entry : moved)
        map.remove(entry.first);
    // Keeps the platform in front and replaces only the number, so each platform's style follows
    // the screen.
    for (const auto &[key, value] : moved)
        map.insert(key.left(key.size() - oldSuffix.size()) + bar + number(to), value);
}

// Drops the screen's entries for every locale, and for every marketing field, because those parts
// come after the prefix.
template <typename V> void removeLeading(QMap<QString, V> &map, int screen)
{
    const QString prefix = number(screen) + bar;
    map.removeIf([&prefix](const auto &it) { return it.key().startsWith(prefix); });
}

// Drops the screen's style on every platform.
template <typename V> void removeTrailing(QMap<QString, V> &map, int screen)
{
    const QString suffix = bar + number(screen);
    map.removeIf([&suffix](const auto &it) { return it.key().endsWith(suffix); });
}

// Working copies of the per-screen maps: edited together, then stored once each (an unchanged
// map is not written, so it records no change).
struct ScreenMaps
{
    QMap<QString, QUuid> templates;
    QMap<QString, QString> names;
    QMap<QString, QString> headlines;
    QMap<QString, QString> subtitles;
    QMap<QString, QString> marketing;
    QMap<QString, TemplateOverrides> styles;

    // Takes a snapshot. Changes made to these project maps between here and store would be
    // overwritten by store.
    explicit ScreenMaps(const Project &project)
        : templates(orEmpty(project.templateIDByScreen()))
        , names(orEmpty(project.screenNames()))
        , headlines(orEmpty(project.headlineByScreenLocale()))
        , subtitles(orEmpty(project.subtitleByScreenLocale()))
        , marketing(orEmpty(project.marketingTextByScreenLocale()))
        , styles(orEmpty(project.templateOverridesByDeviceScreen()))
    { }

    // Picks the helper by where each map keeps the number: alone, in front or at the end. An entry
    // at `to` is replaced only if `from` has one with the same remaining key; others stay and
    // would mix with the arriving screen. deleteScreen and moveScreen therefore empty the target
    // number first.
    void renumber(int from, int to)
    {
        renumberWhole(templates, from, to);
        renumberWhole(names, from, to);
        renumberLeading(headlines, from, to);
        renumberLeading(subtitles, from, to);
        renumberLeading(marketing, from, to);
        renumberTrailing(styles, from, to);
    }

    void remove(int screen)
    {
        templates.remove(number(screen));
        names.remove(number(screen));
        removeLeading(headlines, screen);
        removeLeading(subtitles, screen);
        removeLeading(marketing, screen);
        removeTrailing(styles, screen);
    }

    // Every screen number a map holds, ascending.
    QList<int> numbers() const
    {
        // A set, because one screen usually appears in several maps and once per locale.
        QSet<int> found;
        const auto add = [&found](QStringView part) {
            if (const auto n = keyNumber(part))
                found.insert(*n);
        };
        for (const QString &key : templates.keys())
            add(key);
        for (const QString &key : names.keys())
            add(key);
        for (const auto *map : {&headlines, &subtitles, &marketing}) {
            for (const QString &key : map->keys())
                add(QStringView(key).left(key.indexOf(bar)));
        }
        for (const QString &key : styles.keys())
            add(QStringView(key).mid(key.lastIndexOf(bar) + 1));
        QList<int> sorted(found.cbegin(), found.cend());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    // Maps emptied by the edits go back as absent.
    void store(Project &project) const
    {
        project.setTemplateIDByScreen(stored(templates));
        project.setScreenNames(stored(names));
        project.setHeadlineByScreenLocale(stored(headlines));
        project.setSubtitleByScreenLocale(stored(subtitles));
        project.setMarketingTextByScreenLocale(stored(marketing));
        project.setTemplateOverridesByDeviceScreen(stored(styles));
    }
};

// An own text that is missing and one that is empty are treated alike: both give the default
// locale's text. The result is empty when that is missing too.
QString textWithFallback(
    const std::optional<QMap<QString, QString>> &map, const QString &key, const QString &defaultKey)
{
    if (!map)
        return {};
    const QString own = map->value(key);
    if (!own.isEmpty())
        return own;
    return map->value(defaultKey);
}

// Shared by the text setters: the caller passes the current map and the matching setter, and an
// empty text removes the entry instead of storing it. For texts this makes clearing the way back
// to the fallback.
void setText(Project &project, const std::optional<QMap<QString, QString>> &current,
    void (Project::*setter)(std::optional<QMap<QString, QString>>), const QString &key, const QString &text)
{
    QMap<QString, QString> map = orEmpty(current);
    if (text.isEmpty())
        map.remove(key);
    else
        map.insert(key, text);
    (project.*setter)(stored(map));
}

// An unset flag counts as not marketing.
bool isMarketing(const TemplateOverrides &overrides)
{
    return overrides.isMarketingRaw.value_or(false);
}

// The file half of a screen move, on the model context's undo stack: the maps come back through
// their own recorded changes, this puts the files back (and forth again on redo).
class SwapScreenFilesCommand final : public QUndoCommand
{
public:
    SwapScreenFilesCommand(QString projectFolder, int a, int b, QList<ScreenFiles::FolderPair> pairs)
        : QUndoCommand(QStringLiteral("Move Screen Files"))
        , m_projectFolder(std::move(projectFolder))
        , m_a(a)
        , m_b(b)
        , m_pairs(std::move(pairs))
    { }

    // Exchanging two numbers is its own inverse, so undo and redo make the same call.
    void undo() override { ScreenFiles::swapScreenFiles(m_projectFolder, m_a, m_b, m_pairs); }
    void redo() override
    {
        // The first redo is the move that was just made.
        if (std::exchange(m_first, false))
            return;
        ScreenFiles::swapScreenFiles(m_projectFolder, m_a, m_b, m_pairs);
    }

private:
    QString m_projectFolder;
    int m_a;
    int m_b;
    // Kept from the time of the move, so undo and redo work on the same folders even if the
    // project's platforms or locales have changed since.
    QList<ScreenFiles::FolderPair> m_pairs;
    // QUndoStack::push calls redo at once, when moveScreen has already moved the files. Swapping
    // them there would put them back while the maps stay moved.
    bool m_first = true;
};

} // namespace

// Screen 2 and locale "de" give "2|de". renumberLeading and removeLeading rely on the screen
// coming first.
QString screenLocaleKey(int screen, const LocaleCode &locale)
{
    return number(screen) + bar + locale.rawValue;
}

// The screen comes last here, which renumberTrailing, removeTrailing and duplicateScreen rely on.
QString deviceScreenKey(TargetPlatform platform, int screen)
{
    return rawValue(platform) + bar + number(screen);
}

// Extends the screen and locale key, as in "2|de|" plus the field, so the same prefix helpers work
// for marketing texts.
QString marketingKey(int screen, const LocaleCode &locale, MarketingField field)
{
    return screenLocaleKey(screen, locale) + bar + rawValue(field);
}

// Holds no screen number, so creative lines are untouched when screens are deleted, moved or
// renumbered.
QString creativeKey(CreativePlacement placement, const LocaleCode &locale)
{
    return rawValue(placement) + bar + locale.rawValue;
}

QString headline(const Project &project, int screen, const LocaleCode &locale)
{
    return textWithFallback(project.headlineByScreenLocale(), screenLocaleKey(screen, locale),
        screenLocaleKey(screen, project.defaultLocale()));
}

QString subtitle(const Project &project, int screen, const LocaleCode &locale)
{
    return textWithFallback(project.subtitleByScreenLocale(), screenLocaleKey(screen, locale),
        screenLocaleKey(screen, project.defaultLocale()));
}

QString marketingText(const Project &project, MarketingField field, int screen, const LocaleCode &locale)
{
    return textWithFallback(project.marketingTextByScreenLocale(), marketingKey(screen, locale, field),
        marketingKey(screen, project.defaultLocale(), field));
}

QList<Stat> stats(const Project &project, int screen, const LocaleCode &locale)
{
    // Fixes the order of the result and which label belongs to which value.
    static const std::pair<MarketingField, MarketingField> pairs[] = {
        {MarketingField::stat1Value, MarketingField::stat1Label},
        {MarketingField::stat2Value, MarketingField::stat2Label},
        {MarketingField::stat3Value, MarketingField::stat3Label},
    };
    QList<Stat> result;
    for (const auto &[valueField, labelField] : pairs) {
        // Value and label fall back separately, so a locale's own value can appear with the
        // default locale's label. A stat without a value is skipped even if it has a label, while
        // one without a label is kept.
        const QString value = marketingText(project, valueField, screen, locale);
        if (value.isEmpty())
            continue;
        result.append(Stat {value, marketingText(project, labelField, screen, locale)});
    }
    return result;
}

// Unlike the screen texts, this does not fall back to the default locale: nothing is returned when
// this locale has no line.
std::optional<QString> creativeLine(const Project &project, CreativePlacement placement, const LocaleCode &locale)
{
    const auto &map = project.creativeLineByPlacementLocale();
    if (!map)
        return std::nullopt;
    const auto it = map->constFind(creativeKey(placement, locale));
    if (it == map->cend())
        return std::nullopt;
    return *it;
}

std::optional<QUuid> templateIDForScreen(const Project &project, int screen)
{
    const auto &map = project.templateIDByScreen();
    if (!map)
        return std::nullopt;
    const auto it = map->constFind(number(screen));
    if (it == map->cend())
        return std::nullopt;
    return *it;
}

QString screenName(const Project &project, int screen)
{
    // A missing name and an empty one both lead to the generated name, such as "Screen 3".
    const QString stored = project.screenNames() ? project.screenNames()->value(number(screen)) : QString();
    if (!stored.isEmpty())
        return stored;
    return QStringLiteral("Screen ") + number(screen);
}

// A stored style replaces the project-wide one as a whole; single properties are not merged. With
// neither present the result is a default-constructed TemplateOverrides.
TemplateOverrides screenOverrides(const Project &project, TargetPlatform platform, int screen)
{
    if (const auto &map = project.templateOverridesByDeviceScreen()) {
        const auto it = map->constFind(deviceScreenKey(platform, screen));
        if (it != map->cend())
            return *it;
    }
    return project.templateOverrides().value_or(TemplateOverrides {});
}

// Tells whether something other than this platform's screen still refers to the image. The
// screen's own entry is left out, so an image used only there gives false.
bool isBackgroundImageInUse(const Project &project, const QString &path, TargetPlatform platform, int screen)
{
    const QString own = deviceScreenKey(platform, screen);
    if (const auto &map = project.templateOverridesByDeviceScreen()) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            if (it.key() != own && it->backgroundImagePath == path)
                return true;
        }
    }
    // The project-wide style counts as a user even when each screen has a style of its own.
    const auto &fallback = project.templateOverrides();
    return fallback && fallback->backgroundImagePath == path;
}

void setHeadline(
    Project &project, const QString &projectFolder, const QString &text, int screen, const LocaleCode &locale)
{
    setText(project, project.headlineByScreenLocale(), &Project::setHeadlineByScreenLocale,
        screenLocaleKey(screen, locale), text);
    // Headline keys carry no platform, so the mark names the locale and leaves the platform open.
    PublishManifest::mark(projectFolder, std::nullopt, locale);
}

void setSubtitle(
    Project &project, const QString &projectFolder, const QString &text, int screen, const LocaleCode &locale)
{
    setText(project, project.subtitleByScreenLocale(), &Project::setSubtitleByScreenLocale,
        screenLocaleKey(screen, locale), text);
    PublishManifest::mark(projectFolder, std::nullopt, locale);
}

void setMarketingText(Project &project, const QString &projectFolder, const QString &text, MarketingField field,
    int screen, const LocaleCode &locale)
{
    // Trimmed first, so a text of spaces alone removes the entry. Headlines and subtitles are
    // stored as typed.
    setText(project, project.marketingTextByScreenLocale(), &Project::setMarketingTextByScreenLocale,
        marketingKey(screen, locale, field), text.trimmed());
    PublishManifest::mark(projectFolder, std::nullopt, locale);
}

// An absent text and a blank one both remove the line.
void setCreativeLine(
    Project &project, const std::optional<QString> &text, CreativePlacement placement, const LocaleCode &locale)
{
    setText(project, project.creativeLineByPlacementLocale(), &Project::setCreativeLineByPlacementLocale,
        creativeKey(placement, locale), text.value_or(QString()).trimmed());
}

void setTemplateIDForScreen(Project &project, const QString &projectFolder, std::optional<QUuid> templateID, int screen)
{
    QMap<QString, QUuid> map = orEmpty(project.templateIDByScreen());
    if (templateID)
        map.insert(number(screen), *templateID);
    else
        map.remove(number(screen));
    project.setTemplateIDByScreen(stored(map));
    // A template is chosen per screen, for no particular platform or locale, so both are left
    // open.
    PublishManifest::mark(projectFolder, std::nullopt, std::nullopt);
}

// A blank name removes the entry, and screenName then generates one.
void setScreenName(Project &project, const QString &text, int screen)
{
    setText(project, project.screenNames(), &Project::setScreenNames, number(screen), text.trimmed());
}

void setScreenOverrides(Project &project, const QString &projectFolder, const TemplateOverrides &overrides,
    TargetPlatform platform, int screen)
{
    auto map = orEmpty(project.templateOverridesByDeviceScreen());
    map.insert(deviceScreenKey(platform, screen), overrides);
    project.setTemplateOverridesByDeviceScreen(stored(map));
    // The style is keyed by platform and shared by its locales, so only the platform is named.
    PublishManifest::mark(projectFolder, platform, std::nullopt);
}

void removeScreenOverrides(Project &project, const QString &projectFolder, TargetPlatform platform, int screen)
{
    // With no style map there is nothing to remove, and the manifest stays unmarked.
    if (!project.templateOverridesByDeviceScreen())
        return;
    auto map = *project.templateOverridesByDeviceScreen();
    map.remove(deviceScreenKey(platform, screen));
    project.setTemplateOverridesByDeviceScreen(stored(map));
    PublishManifest::mark(projectFolder, platform, std::nullopt);
}

void applyOverridesToAllScreens(Project &project, const QString &projectFolder, TargetPlatform platform, int screen)
{
    // Resolved through the fallback, so a screen without its own style passes on the project-wide
    // one. It is a copy, independent of the map changed below.
    const TemplateOverrides source = screenOverrides(project, platform, screen);
    const QString ownKey = deviceScreenKey(platform, screen);
    auto map = orEmpty(project.templateOverridesByDeviceScreen());
    // The screen gets an entry of its own even if it was using the fallback, so it keeps this look
    // when the project-wide style changes later.
    map.insert(ownKey, source);
    // Only entries that already exist are overwritten, on all platforms, and only those of the
    // same kind: a marketing style never replaces a plain one, nor the reverse.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key() != ownKey && isMarketing(*it) == isMarketing(source))
            *it = source;
    }
    project.setTemplateOverridesByDeviceScreen(stored(map));
    // Screens without an entry take the project-wide style, so a plain source is stored there to
    // reach them. A marketing source is not, which leaves those screens as they are.
    if (!isMarketing(source))
        project.setTemplateOverrides(source);
    PublishManifest::mark(projectFolder, std::nullopt, std::nullopt);
}

// The larger of what the maps and the files show: headlines up to screen 3 and files up to 5 give
// 5.
int screenCount(const Project &project, const QString &projectFolder, const QList<ScreenFiles::FolderPair> &pairs)
{
    int count = mapScreenCount(project);
    QSet<QString> seen;
    for (const ScreenFiles::FolderPair &pair : pairs) {
        const auto folder = MediaFiles::sourceFolder(projectFolder, pair.size.id, pair.locale);
        // Pairs without a folder are skipped, and a folder that several pairs resolve to is
        // scanned once.
        if (!folder || seen.contains(*folder))
            continue;
        seen.insert(*folder);
        count = std::max(count, MediaFiles::highestScreenNumber(*folder));
    }
    return count;
}

void renumberScreen(
    Project &project, const QString &projectFolder, int from, int to, const QList<ScreenFiles::FolderPair> &pairs)
{
    // Works for a single renumbering. Entries already at `to` are not cleared here, so the caller
    // must see to it that the number is free.
    ScreenMaps maps(project);
    maps.renumber(from, to);
    maps.store(project);
    ScreenFiles::moveScreenFiles(projectFolder, pairs, {ScreenFiles::Move {from, to}});
}

void deleteScreen(
    Project &project, const QString &projectFolder, int screen, const QList<ScreenFiles::FolderPair> &pairs)
{
    // Stays open until the function returns, so the separate map writes are grouped under one undo
    // text.
    ModelContext::UndoGroup group(project.modelContext(), QStringLiteral("Delete Screen"));
    // The files go first, and the number returned then limits which map entries move down.
    const int count = ScreenFiles::deleteAndCloseGap(projectFolder, screen, mapScreenCount(project), pairs);
    ScreenMaps maps(project);
    // Must come before the renumbering. Otherwise a text of the deleted screen in a locale the
    // next screen lacks would survive and attach itself to that screen.
    maps.remove(screen);
    // Closing the gap moves each later number down in ascending order; numbers nobody uses
    // would be empty moves, so only the used ones are visited.
    for (const int n : maps.numbers()) {
        // After deleting 2 from screens 1 to 4, 3 becomes 2 and then 4 becomes 3. In the opposite
        // order 4 would land on 3 before 3 had moved, and the two would merge.
        if (n > screen && n <= count)
            maps.renumber(n, n - 1);
    }
    maps.store(project);
    // The later screens now carry other numbers: what was sent for them is no longer what the
    // project shows, exactly as after a move.
    PublishManifest::mark(projectFolder, std::nullopt, std::nullopt);
}

void duplicateScreen(
    Project &project, const QString &projectFolder, int screen, const QList<ScreenFiles::FolderPair> &pairs)
{
    // Counts files as well as maps, so the copy's number lies above both. The copy takes over
    // template, name and styles; texts and image files are not copied here.
    const int copy = screenCount(project, projectFolder, pairs) + 1;
    ModelContext::UndoGroup group(project.modelContext(), QStringLiteral("Duplicate Screen"));
    if (const auto templateID = templateIDForScreen(project, screen))
        setTemplateIDForScreen(project, projectFolder, templateID, copy);
    if (project.screenNames()) {
        const QString name = project.screenNames()->value(number(screen));
        // A source without a name leaves the copy unnamed too, so screenName shows its number.
        if (!name.isEmpty())
            setScreenName(project, QStringLiteral("Copy of ") + name, copy);
    }
    if (const auto &styles = project.templateOverridesByDeviceScreen()) {
        // Entries are added to a copy while the loop reads the project's own map, so the inserts
        // cannot disturb the iteration. Each platform with a style for the source gets one for the
        // new number.
        auto map = *styles;
        const QString suffix = bar + number(screen);
        for (auto it = styles->cbegin(); it != styles->cend(); ++it) {
            if (it.key().endsWith(suffix))
                map.insert(it.key().left(it.key().size() - suffix.size()) + bar + number(copy), it.value());
        }
        project.setTemplateOverridesByDeviceScreen(stored(map));
    }
}

void moveScreen(
    Project &project, const QString &projectFolder, int from, int to, const QList<ScreenFiles::FolderPair> &pairs)
{
    // Number 0 serves as the parking place below, so real screens must start at 1.
    if (from < 1 || to < 1 || from == to)
        return;
    ModelContext *context = project.modelContext();
    ModelContext::UndoGroup group(context, QStringLiteral("Move Screen"));
    ScreenMaps maps(project);
    // The two screens trade places, and those between them keep their numbers. For 2 and 5, 2 is
    // parked at 0, 5 becomes 2, and 0 becomes 5. Without the parking step the second screen's
    // entries would overwrite or mix with the first's.
    maps.renumber(from, 0);
    maps.renumber(to, from);
    maps.renumber(0, to);
    maps.store(project);
    // The files take the same three steps in the same order as the maps, so images and texts stay
    // together.
    ScreenFiles::moveScreenFiles(
        projectFolder, pairs, {ScreenFiles::Move {from, 0}, ScreenFiles::Move {to, from}, ScreenFiles::Move {0, to}});
    PublishManifest::mark(projectFolder, std::nullopt, std::nullopt);
    // Pushed while the group is still open, so files and maps belong to the same step. The stack
    // takes ownership of the command. A project without a context has no stack, and the move then
    // stands without undo.
    if (context)
        context->undoStack()->push(new SwapScreenFilesCommand(projectFolder, from, to, pairs));
}

} // namespace ProjectScreens
