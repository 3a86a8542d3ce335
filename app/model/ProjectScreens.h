#pragma once

#include "app/model/CreativePlacement.h"
#include "app/model/LocaleCode.h"
#include "app/model/MarketingField.h"
#include "app/model/ScreenFiles.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class Project;

// A project's screens: numbered from 1 with no stored list, each with a template, a name, a
// style per platform and per locale a headline, a subtitle and marketing texts, kept in the
// project's per-screen maps ("3", "ios|3", "3|en-US", "3|en-US|award"). Lookups fall back as the
// screens expect; edits that make published content stale drop the matching entries of the
// publish manifest in the project folder. Nothing here fails or changes `updatedAt`.
//
// The project folder is a parameter (ProfileStore::projectFolder), since the model does not know
// the active profile. Main thread only.
namespace ProjectScreens {

struct Stat
{
    QString value;
    QString label;

    friend bool operator==(const Stat &, const Stat &) = default;
};

// Key forms of the per-screen maps.
QString screenLocaleKey(int screen, const LocaleCode &locale);
QString deviceScreenKey(TargetPlatform platform, int screen);
QString marketingKey(int screen, const LocaleCode &locale, MarketingField field);
QString creativeKey(CreativePlacement placement, const LocaleCode &locale);

// The locale's non-empty text, else the default locale's (even empty), else "".
QString headline(const Project &project, int screen, const LocaleCode &locale);
QString subtitle(const Project &project, int screen, const LocaleCode &locale);
QString marketingText(const Project &project, MarketingField field, int screen, const LocaleCode &locale);
// The stat pairs whose value is not empty, in order (0 to 3).
QList<Stat> stats(const Project &project, int screen, const LocaleCode &locale);
// No fall-back to the default locale.
std::optional<QString> creativeLine(const Project &project, CreativePlacement placement, const LocaleCode &locale);
// No fall-back to the project-wide template.
std::optional<QUuid> templateIDForScreen(const Project &project, int screen);
// The stored name, or "Screen <n>".
QString screenName(const Project &project, int screen);
// The screen's own style on the platform, else the project default, else an empty style.
TemplateOverrides screenOverrides(const Project &project, TargetPlatform platform, int screen);
// Whether a style other than this screen's own entry names `path` as its background image.
bool isBackgroundImageInUse(const Project &project, const QString &path, TargetPlatform platform, int screen);

// An empty text removes the entry; marks the manifest for the locale.
void setHeadline(
    Project &project, const QString &projectFolder, const QString &text, int screen, const LocaleCode &locale);
void setSubtitle(
    Project &project, const QString &projectFolder, const QString &text, int screen, const LocaleCode &locale);
// Trimmed; an empty result removes the entry; marks the manifest for the locale.
void setMarketingText(Project &project, const QString &projectFolder, const QString &text, MarketingField field,
    int screen, const LocaleCode &locale);
// Trimmed; nothing or an empty result removes the entry. The manifest is not marked.
void setCreativeLine(
    Project &project, const std::optional<QString> &text, CreativePlacement placement, const LocaleCode &locale);
// Nothing removes the entry; drops every manifest entry.
void setTemplateIDForScreen(
    Project &project, const QString &projectFolder, std::optional<QUuid> templateID, int screen);
// Trimmed; an empty result brings the default name back. The manifest is not marked.
void setScreenName(Project &project, const QString &text, int screen);
// The entry shadows the project default even when every field is unset; marks the platform.
void setScreenOverrides(Project &project, const QString &projectFolder, const TemplateOverrides &overrides,
    TargetPlatform platform, int screen);
void removeScreenOverrides(Project &project, const QString &projectFolder, TargetPlatform platform, int screen);
// Copies the screen's resolved style to every entry of the same kind (marketing or not), and a
// non-marketing style becomes the project default too; drops every manifest entry.
void applyOverridesToAllScreens(Project &project, const QString &projectFolder, TargetPlatform platform, int screen);

// The highest screen number in use: source screenshots of the pairs, and the keys of the
// headline, template, name and style maps. Gaps are not looked at.
int screenCount(const Project &project, const QString &projectFolder, const QList<ScreenFiles::FolderPair> &pairs);

// Moves everything of screen `from` (map entries and files) to number `to`. No manifest marking.
void renumberScreen(
    Project &project, const QString &projectFolder, int from, int to, const QList<ScreenFiles::FolderPair> &pairs);
// Removes the screen's entries and files and closes the gap. Drops every manifest entry, since
// the later screens now carry other numbers.
void deleteScreen(
    Project &project, const QString &projectFolder, int screen, const QList<ScreenFiles::FolderPair> &pairs);
// A new last screen with the source's template, styles and name ("Copy of ..."); no texts, no files.
void duplicateScreen(
    Project &project, const QString &projectFolder, int screen, const QList<ScreenFiles::FolderPair> &pairs);
// Exchanges two screens (entries and files); drops every manifest entry. Inside a model context
// this is one undo step, whose undo and redo swap the files back and forth as well.
void moveScreen(
    Project &project, const QString &projectFolder, int from, int to, const QList<ScreenFiles::FolderPair> &pairs);

} // namespace ProjectScreens
