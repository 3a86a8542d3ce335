/*
 * Turns a fixed table of theme rows into the list of ScreenTheme values. The rows hold only
 * literals, numbers and enum values; the first call of ScreenTheme::all() runs each through
 * `themeFrom`, which spreads its fields over a TemplateOverrides, and later calls return the same
 * list. Two override colours have no column of their own and are copied from other fields. The
 * group functions convert between ScreenTheme::Group and its text through one table of names,
 * while the list of cases is written out separately, so a new group needs an entry in both.
 */
#include "app/compose/ScreenTheme.h"

#include <array>

namespace {

// One row of the catalogue: the 25 fields every theme sets (23 for a solid background).
struct Row
{
    // The rows are filled by position, so the order of these members is the order of the values in
    // the table. Inserting or moving a member means changing each row: neighbouring numbers share
    // a type, and a swap of two of them would still compile.
    const char16_t *id;
    // UTF-16 like the other texts, so a name may hold letters outside ASCII, as "Rosé" does.
    const char16_t *name;
    ScreenTheme::Group group;
    // Decides whether the next colours form a pair: the gradient rows give a secondary colour and
    // a direction, the solid ones give neither.
    BackgroundMode mode;
    const char16_t *primary;
    const char16_t *secondary; // nullptr for solid backgrounds
    // Empty in the solid rows, in step with the null `secondary`; set in each gradient row.
    std::optional<GradientDirection> direction;
    DeviceFrameStyle frame;
    // From 0 to 0.6 in the table. A row with 0 still needs a `glowColor`, because the accent is
    // taken from it: "paper" has no glow but gets the accent #1A1A1A.
    double glow;
    const char16_t *glowColor; // also the accent
    // Nine numbers in a row, easy to miscount. In "closeup" they read 0.25, 0, 0.45, 0, 0, 1.35,
    // 0.12, 0, 0.15: thickness 0.25, depth 0.45, zoom 1.35, offsetY 0.12 and vignette 0.15, with
    // no rotation, tilt or reflection. The neutral zoom is 1, not 0, and "closeup" is the one row
    // that departs from it. Rotation and both tilts may be negative; the others are not negative
    // in any row.
    double thickness, rotation, depth, tilt, tiltX, zoom, offsetY, reflection, vignette;
    const char16_t *textColor; // headline and subtitle
    HeadlineFont font;
    HeadlineWeight weight;
    // Set in three rows, "linen", "marble" and "rose", each with the regular weight.
    bool italic;
    HeadlineAlignment alignment;
    // Independent of `alignment`: "terminal" aligns its text to the leading side but keeps it at
    // the top, while "side" uses leading for both.
    HeadlinePosition position;
    // From 15 ("terminal") to 21 ("comic") in the table; it goes to the headline alone, as no
    // subtitle size is set here.
    double previewSize;
};

// clang-format off
const Row rows[] = {
    {u"midnight", u"Midnight", ScreenTheme::Group::dark, BackgroundMode::gradient, u"#0B1020", u"#1E2A5A", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0.35, u"#6C8CFF", 0.25, 0, 0.5, 0, 0, 1, 0, 0, 0.25,
        u"#FFFFFF", HeadlineFont::system, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"neon", u"Neon Night", ScreenTheme::Group::dark, BackgroundMode::gradient, u"#0A0014", u"#2B0A4A", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::black, 0.6, u"#FF3CAC", 0.25, 4, 0.5, -18, 0, 1, 0, 0.25, 0.3,
        u"#FFFFFF", HeadlineFont::futura, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"obsidian", u"Obsidian Stage", ScreenTheme::Group::dark, BackgroundMode::gradient, u"#050505", u"#262626", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.2, u"#FFFFFF", 0.25, -3, 0.5, 16, -3, 1, 0, 0.35, 0.45,
        u"#F5F5F5", HeadlineFont::helveticaNeue, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"forest", u"Deep Forest", ScreenTheme::Group::dark, BackgroundMode::gradient, u"#04140E", u"#0F3D2E", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0.3, u"#3DDC97", 0.25, 0, 0.4, 0, 0, 1, 0, 0, 0.25,
        u"#E8FFF4", HeadlineFont::newYork, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"ember", u"Ember", ScreenTheme::Group::dark, BackgroundMode::gradient, u"#120604", u"#4A1408", GradientDirection::bottomLeadingToTopTrailing,
        DeviceFrameStyle::black, 0.45, u"#FF7A3D", 0.25, 0, 0.5, 14, 3, 1, 0, 0, 0.3,
        u"#FFF1E8", HeadlineFont::avenirNext, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"terminal", u"Terminal", ScreenTheme::Group::dark, BackgroundMode::solid, u"#0D1117", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0.25, u"#39FF88", 0.2, 0, 0.3, 0, 0, 1, 0, 0, 0.2,
        u"#39FF88", HeadlineFont::menlo, HeadlineWeight::bold, false, HeadlineAlignment::leading, HeadlinePosition::top, 15},
    {u"paper", u"Paper", ScreenTheme::Group::light, BackgroundMode::solid, u"#F7F5F0", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0, u"#1A1A1A", 0.25, 0, 0.25, 0, 0, 1, 0, 0, 0,
        u"#1A1A1A", HeadlineFont::newYork, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"cloud", u"Cloud", ScreenTheme::Group::light, BackgroundMode::gradient, u"#FFFFFF", u"#E3EAF6", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.1, u"#4C7DFF", 0.25, 0, 0.3, 0, 0, 1, 0, 0, 0,
        u"#0F1B33", HeadlineFont::helveticaNeue, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::bottom, 17},
    {u"sorbet", u"Sorbet", ScreenTheme::Group::light, BackgroundMode::gradient, u"#FFE3EC", u"#FFF4D6", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::white, 0.25, u"#FF6B9A", 0.25, 0, 0.35, -12, 3, 1, 0, 0, 0,
        u"#5A1E3A", HeadlineFont::rounded, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"mint", u"Fresh Mint", ScreenTheme::Group::light, BackgroundMode::gradient, u"#E9FBF3", u"#C8F1E0", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.15, u"#2BB673", 0.4, 0, 0.3, 0, 0, 1, 0, 0, 0,
        u"#0F3D2E", HeadlineFont::avenirNext, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"linen", u"Linen", ScreenTheme::Group::light, BackgroundMode::gradient, u"#EFE7DA", u"#E2D6C3", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.1, u"#B08850", 0.25, 0, 0.3, 0, 0, 1, 0, 0, 0.05,
        u"#3B2A1A", HeadlineFont::palatino, HeadlineWeight::regular, true, HeadlineAlignment::leading, HeadlinePosition::top, 20},
    {u"studio", u"Studio White", ScreenTheme::Group::light, BackgroundMode::solid, u"#FFFFFF", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0, u"#000000", 0.25, 0, 0.55, 0, 8, 1, 0, 0, 0,
        u"#000000", HeadlineFont::system, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"electric", u"Electric Blue", ScreenTheme::Group::colourful, BackgroundMode::gradient, u"#1E5BFF", u"#00C2FF", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.2, u"#FFFFFF", 0.25, 0, 0.4, 0, 0, 1, 0, 0, 0.1,
        u"#FFFFFF", HeadlineFont::system, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"sunset", u"Sunset", ScreenTheme::Group::colourful, BackgroundMode::gradient, u"#FF5F6D", u"#FFC371", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::black, 0.25, u"#FFE8C2", 0.25, 3, 0.45, -16, 0, 1, 0, 0.2, 0.1,
        u"#FFFFFF", HeadlineFont::futura, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"grape", u"Grape Soda", ScreenTheme::Group::colourful, BackgroundMode::gradient, u"#7F00FF", u"#E100FF", GradientDirection::bottomLeadingToTopTrailing,
        DeviceFrameStyle::white, 0.3, u"#FFFFFF", 0.25, -6, 0.45, 18, 0, 1, 0, 0, 0.15,
        u"#FFFFFF", HeadlineFont::rounded, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"lime", u"Lime Pop", ScreenTheme::Group::colourful, BackgroundMode::solid, u"#C6FF3D", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0, u"#0B0B0B", 0.45, -5, 0.35, 0, 0, 1, 0, 0, 0,
        u"#0B0B0B", HeadlineFont::futura, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"ocean", u"Ocean", ScreenTheme::Group::colourful, BackgroundMode::gradient, u"#0061A8", u"#00B4A0", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::silver, 0.25, u"#7FF5E6", 0.25, 0, 0.45, 12, 0, 1, 0, 0.25, 0.15,
        u"#FFFFFF", HeadlineFont::avenirNext, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"coral", u"Coral Reef", ScreenTheme::Group::colourful, BackgroundMode::gradient, u"#FF6F61", u"#FF9A8B", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.2, u"#FFFFFF", 0.25, 0, 0.35, 0, 0, 1, 0, 0, 0.05,
        u"#FFFFFF", HeadlineFont::rounded, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"gold", u"Gold Lux", ScreenTheme::Group::elegant, BackgroundMode::gradient, u"#0E0B07", u"#2A2114", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.3, u"#E8C878", 0.25, 0, 0.5, 14, -2, 1, 0, 0.3, 0.4,
        u"#E8C878", HeadlineFont::georgia, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"marble", u"Marble", ScreenTheme::Group::elegant, BackgroundMode::gradient, u"#F4F4F2", u"#D6D6D2", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::silver, 0.1, u"#9A9A9A", 0.25, 0, 0.35, 0, 0, 1, 0, 0, 0.05,
        u"#2B2B2B", HeadlineFont::georgia, HeadlineWeight::regular, true, HeadlineAlignment::center, HeadlinePosition::top, 20},
    {u"royal", u"Royal", ScreenTheme::Group::elegant, BackgroundMode::gradient, u"#1B0F3B", u"#3A1C71", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.35, u"#B794F4", 0.25, 0, 0.45, 0, 0, 1, 0, 0, 0.3,
        u"#F4E6C3", HeadlineFont::palatino, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"rose", u"Rosé", ScreenTheme::Group::elegant, BackgroundMode::gradient, u"#F7DCDC", u"#E8B4B8", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.15, u"#C96B7A", 0.25, 0, 0.35, 0, 0, 1, 0, 0, 0,
        u"#4A1C24", HeadlineFont::newYork, HeadlineWeight::regular, true, HeadlineAlignment::leading, HeadlinePosition::top, 20},
    {u"noir", u"Noir", ScreenTheme::Group::elegant, BackgroundMode::solid, u"#000000", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0.12, u"#FFFFFF", 0.25, 0, 0.2, 0, 0, 1, 0, 0.4, 0.3,
        u"#FFFFFF", HeadlineFont::newYork, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 20},
    {u"champagne", u"Champagne", ScreenTheme::Group::elegant, BackgroundMode::gradient, u"#FBF3E4", u"#EAD9B8", GradientDirection::topToBottom,
        DeviceFrameStyle::silver, 0.15, u"#C9A45C", 0.25, 0, 0.4, -10, 0, 1, 0, 0, 0.05,
        u"#3D2E14", HeadlineFont::avenirNext, HeadlineWeight::regular, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"bubblegum", u"Bubblegum", ScreenTheme::Group::playful, BackgroundMode::gradient, u"#FF8AD8", u"#8AD8FF", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::white, 0.3, u"#FFFFFF", 0.45, -6, 0.4, 18, 0, 1, 0, 0, 0,
        u"#FFFFFF", HeadlineFont::markerFelt, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 20},
    {u"comic", u"Comic", ScreenTheme::Group::playful, BackgroundMode::solid, u"#FFD93D", nullptr, std::nullopt,
        DeviceFrameStyle::black, 0, u"#FF4D4D", 0.5, 6, 0.3, 0, 0, 1, 0, 0, 0,
        u"#222222", HeadlineFont::markerFelt, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 21},
    {u"candy", u"Candy", ScreenTheme::Group::playful, BackgroundMode::gradient, u"#FFB4A2", u"#B5EAD7", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.25, u"#FFFFFF", 0.4, -4, 0.35, 0, 0, 1, 0, 0, 0,
        u"#2D2A32", HeadlineFont::rounded, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"kite", u"Sky Kite", ScreenTheme::Group::playful, BackgroundMode::gradient, u"#A1C4FD", u"#C2E9FB", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.3, u"#FFFFFF", 0.25, 0, 0.35, -14, 6, 1, 0, 0, 0,
        u"#1B3A6B", HeadlineFont::rounded, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"arcade", u"Arcade", ScreenTheme::Group::playful, BackgroundMode::gradient, u"#1A0B2E", u"#3D0F5C", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0.55, u"#00F0FF", 0.35, 5, 0.45, -20, 0, 1, 0, 0.2, 0.3,
        u"#FFE600", HeadlineFont::courier, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"bottom", u"Text Below", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#FAFAFA", u"#E8E8E8", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0, u"#111111", 0.25, 0, 0.35, 0, 0, 1, 0, 0, 0,
        u"#111111", HeadlineFont::helveticaNeue, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::bottom, 17},
    {u"side", u"Side by Side", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#111827", u"#1F2937", GradientDirection::leadingToTrailing,
        DeviceFrameStyle::black, 0.3, u"#60A5FA", 0.25, 0, 0.45, -14, 0, 1, 0, 0, 0.2,
        u"#FFFFFF", HeadlineFont::system, HeadlineWeight::bold, false, HeadlineAlignment::leading, HeadlinePosition::leading, 18},
    {u"closeup", u"Close Up", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#0F172A", u"#334155", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0.2, u"#94A3B8", 0.25, 0, 0.45, 0, 0, 1.35, 0.12, 0, 0.15,
        u"#FFFFFF", HeadlineFont::system, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 19},
    {u"frameless", u"Frameless", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#6366F1", u"#A855F7", GradientDirection::topLeadingToBottomTrailing,
        DeviceFrameStyle::hidden, 0.2, u"#FFFFFF", 0.25, 0, 0.5, 0, 0, 1, 0, 0, 0.1,
        u"#FFFFFF", HeadlineFont::avenirNext, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 17},
    {u"lean", u"Lean Back", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#0B132B", u"#3A506B", GradientDirection::topToBottom,
        DeviceFrameStyle::black, 0.35, u"#5BC0BE", 0.25, 0, 0.5, 0, 20, 1, 0, 0.3, 0.3,
        u"#FFFFFF", HeadlineFont::futura, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::top, 18},
    {u"tilted", u"Tilted Card", ScreenTheme::Group::layouts, BackgroundMode::gradient, u"#FFF7ED", u"#FED7AA", GradientDirection::topToBottom,
        DeviceFrameStyle::white, 0.2, u"#FB923C", 0.25, -6, 0.45, 0, 0, 1, 0, 0, 0,
        u"#7C2D12", HeadlineFont::avenirNext, HeadlineWeight::bold, false, HeadlineAlignment::center, HeadlinePosition::bottom, 18},
};
// clang-format on

ScreenTheme themeFrom(const Row &row)
{
    // Starts from default overrides, so whatever is not assigned below keeps the default that
    // TemplateOverrides gives it.
    TemplateOverrides o;
    o.backgroundModeRaw = row.mode;
    // The text is copied up to its terminating null, so the theme owns its strings and does not
    // point into the table.
    o.backgroundPrimaryHex = QString::fromUtf16(row.primary);
    // Solid rows carry a null pointer here. Skipping the assignment leaves the secondary colour at
    // its default instead of storing a string made from nothing.
    if (row.secondary)
        o.backgroundSecondaryHex = QString::fromUtf16(row.secondary);
    // Assigned without a test, since the row's value is itself optional: a solid row passes its
    // nullopt on.
    o.gradientDirectionRaw = row.direction;
    o.frameStyleRaw = row.frame;
    // The numbers go over unchanged, with no clamping or conversion, so the table has to use the
    // units and ranges the overrides expect. A zero is assigned like any other value.
    o.frameGlowRaw = row.glow;
    o.frameGlowColorHex = QString::fromUtf16(row.glowColor);
    o.frameThicknessRaw = row.thickness;
    o.frameRotationRaw = row.rotation;
    o.frameDepthRaw = row.depth;
    // `tilt` and `tiltX` feed two separate overrides: "lean" sets 0 here and 20 on the next line,
    // whereas "neon" sets -18 here and 0 there.
    o.frameTilt3DRaw = row.tilt;
    o.frameTilt3DXRaw = row.tiltX;
    o.deviceZoomRaw = row.zoom;
    o.deviceOffsetYRaw = row.offsetY;
    o.frameReflectionRaw = row.reflection;
    o.vignetteRaw = row.vignette;
    o.headlineColorHex = QString::fromUtf16(row.textColor);
    o.headlineFontRaw = row.font;
    o.headlineWeightRaw = row.weight;
    o.headlineItalicRaw = row.italic;
    o.headlineAlignmentRaw = row.alignment;
    o.headlinePositionRaw = row.position;
    o.headlinePreviewSizeRaw = row.previewSize;
    // These two copies have to follow the assignments of the headline and glow colours, or they
    // would pick up defaults. For "ember" the subtitle becomes #FFF1E8, as the headline is, and
    // the accent #FF7A3D, as the glow is.
    o.subtitleColorHex = o.headlineColorHex;
    o.accentHex = o.frameGlowColorHex;
    // Filled by position: id, name, group, then the overrides.
    return {QString::fromUtf16(row.id), QString::fromUtf16(row.name), row.group, o};
}

// The one place that ties a group to its text, read in both directions by `rawValue` and
// `fromRaw`, so the two cannot drift apart. The size is fixed at 6: a further row does not compile
// until it is raised, and a size larger than the rows would leave entries with a null name.
// Changing a text here means that the old spelling is no longer recognised by `fromRaw`.
constexpr std::array<std::pair<ScreenTheme::Group, const char16_t *>, 6> groupNames {{
    {ScreenTheme::Group::dark, u"dark"},
    {ScreenTheme::Group::light, u"light"},
    {ScreenTheme::Group::colourful, u"colourful"},
    {ScreenTheme::Group::elegant, u"elegant"},
    {ScreenTheme::Group::playful, u"playful"},
    {ScreenTheme::Group::layouts, u"layouts"},
}};

} // namespace

// Hands out a reference to one shared list that lives until the program ends, so callers need not
// copy it.
const QList<ScreenTheme> &ScreenTheme::all()
{
    // Built on the first call. Initialising a local static is thread-safe in C++, so threads that
    // arrive together wait for one build and then share it.
    static const QList<ScreenTheme> themes = [] {
        QList<ScreenTheme> list;
        // Keeps the order of the table, where the themes of a group stand together: "midnight"
        // comes first and "tilted" last.
        for (const Row &row : rows)
            list << themeFrom(row);
        return list;
    }();
    return themes;
}

// Searches the names in order; with six entries a linear search is enough and no map has to be
// kept.
QString rawValue(ScreenTheme::Group group)
{
    for (const auto &[g, name] : groupNames)
        if (g == group)
            return QString::fromUtf16(name);
    // Reached for a value with no entry in `groupNames`, such as a group added to the enum alone;
    // the caller gets a null string.
    return {};
}

// The inverse of `rawValue`: for each group in the table, the text that `rawValue` gives leads
// back to the same group.
template <> std::optional<ScreenTheme::Group> fromRaw<ScreenTheme::Group>(QStringView text)
{
    // The comparison is exact and case-sensitive: "dark" gives the dark group, "Dark" does not
    // match.
    for (const auto &[g, name] : groupNames)
        if (text == QStringView(name))
            return g;
    // Unknown and empty texts end here, so the caller has to choose its own fallback.
    return std::nullopt;
}

// Lists the groups in the order of `groupNames`, but from its own copy: a group missing here still
// converts to and from text, yet does not appear when callers go through the cases.
template <> const QList<ScreenTheme::Group> &allCases<ScreenTheme::Group>()
{
    // Built once and shared, as the list of themes is, which lets the function return a reference.
    static const QList<ScreenTheme::Group> cases {ScreenTheme::Group::dark, ScreenTheme::Group::light,
        ScreenTheme::Group::colourful, ScreenTheme::Group::elegant, ScreenTheme::Group::playful,
        ScreenTheme::Group::layouts};
    return cases;
}
