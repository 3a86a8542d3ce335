/*
 * Ties the style enumerations to their raw texts and derives labels and typeface values from them.
 * One text table per enumeration feeds a macro that defines its conversions to and from text and
 * JSON, along with its list of cases. The functions after the macro work on single enumerations;
 * for the named font families they go back to the raw text, so a family name is written only once.
 */
#include "app/model/StyleVocabulary.h"

#include "app/model/RawTextTable.h"

namespace {

// Each table lists its texts in the order of the enumerators in the header, and the two must be
// kept in step when a case is added or moved. toJson() writes these texts, so changing one means
// that values saved with the old text no longer match.
constexpr RawTextTable::Texts<3> backgroundModeTexts {u"solid", u"gradient", u"image"};
constexpr RawTextTable::Texts<4> gradientDirectionTexts {
    u"topLeadingToBottomTrailing", u"topToBottom", u"leadingToTrailing", u"bottomLeadingToTopTrailing"};
constexpr RawTextTable::Texts<4> deviceFrameStyleTexts {u"hidden", u"black", u"silver", u"white"};
// From the fourth entry on, the text is also the picker label and the family name that font()
// passes on. That is why it can differ from the enumerator, as with courier and "Courier New".
constexpr RawTextTable::Texts<12> headlineFontTexts {u"system", u"rounded", u"serif", u"New York", u"Avenir Next",
    u"Helvetica Neue", u"Georgia", u"Palatino", u"Courier New", u"Menlo", u"Futura", u"Marker Felt"};
constexpr RawTextTable::Texts<2> headlineWeightTexts {u"regular", u"bold"};
constexpr RawTextTable::Texts<3> headlineAlignmentTexts {u"leading", u"center", u"trailing"};
constexpr RawTextTable::Texts<5> headlinePositionTexts {u"top", u"middle", u"bottom", u"leading", u"trailing"};
constexpr RawTextTable::Texts<3> logoLockupStyleTexts {u"both", u"logoOnly", u"nameOnly"};
constexpr RawTextTable::Texts<5> aiArtAngleTexts {u"outcome", u"useCase", u"acclaim", u"problemSolution", u"custom"};

} // namespace

// Defines the functions the header declares for one enumeration. The table has to be constexpr
// because its size is used as a template argument. allCases() builds its list on the first call
// and afterwards returns a reference to that same list, so callers may keep the reference.
// toJson() goes through rawValue(), so the JSON form is the plain raw text, and the last macro
// argument is passed to the table's JSON reader together with the value.
#define BREVANO_STYLE_ENUM_CODING_IMPL(E, table, what)                                                                 \
    QString rawValue(E value)                                                                                          \
    {                                                                                                                  \
        return RawTextTable::rawValue(table, value);                                                                   \
    }                                                                                                                  \
    template <> std::optional<E> fromRaw<E>(QStringView text)                                                          \
    {                                                                                                                  \
        return RawTextTable::fromRaw<E>(table, text);                                                                  \
    }                                                                                                                  \
    template <> const QList<E> &allCases<E>()                                                                          \
    {                                                                                                                  \
        static const QList<E> cases = RawTextTable::allCases<E, table.size()>();                                       \
        return cases;                                                                                                  \
    }                                                                                                                  \
    QJsonValue toJson(E value)                                                                                         \
    {                                                                                                                  \
        return rawValue(value);                                                                                        \
    }                                                                                                                  \
    void fromJson(const QJsonValue &json, E &out)                                                                      \
    {                                                                                                                  \
        RawTextTable::fromJson(table, json, out, what);                                                                \
    }

// A further enumeration needs a table above, a line here and the matching declarations in the
// header, including those of the two template specialisations.
BREVANO_STYLE_ENUM_CODING_IMPL(BackgroundMode, backgroundModeTexts, "background mode")
BREVANO_STYLE_ENUM_CODING_IMPL(GradientDirection, gradientDirectionTexts, "gradient direction")
BREVANO_STYLE_ENUM_CODING_IMPL(DeviceFrameStyle, deviceFrameStyleTexts, "device frame style")
BREVANO_STYLE_ENUM_CODING_IMPL(HeadlineFont, headlineFontTexts, "headline font")
BREVANO_STYLE_ENUM_CODING_IMPL(HeadlineWeight, headlineWeightTexts, "headline weight")
BREVANO_STYLE_ENUM_CODING_IMPL(HeadlineAlignment, headlineAlignmentTexts, "headline alignment")
BREVANO_STYLE_ENUM_CODING_IMPL(HeadlinePosition, headlinePositionTexts, "headline position")
BREVANO_STYLE_ENUM_CODING_IMPL(LogoLockupStyle, logoLockupStyleTexts, "logo lock-up style")
BREVANO_STYLE_ENUM_CODING_IMPL(AIArtAngle, aiArtAngleTexts, "AI art angle")

#undef BREVANO_STYLE_ENUM_CODING_IMPL

QString displayName(HeadlineFont font)
{
    // The three system designs need labels of their own because their raw texts are keywords. A
    // newly added family gets its label through the default branch without a change here.
    switch (font) {
    case HeadlineFont::system:
        return QStringLiteral("System (SF Pro)");
    case HeadlineFont::rounded:
        return QStringLiteral("System Rounded");
    case HeadlineFont::serif:
        return QStringLiteral("System Serif");
    default:
        // Every other case is labelled with its family name.
        return rawValue(font);
    }
}

// Takes the position of the text block, not its alignment; both enumerations have cases named
// leading and trailing.
bool isBeside(HeadlinePosition position)
{
    return position == HeadlinePosition::leading || position == HeadlinePosition::trailing;
}

int fontWeight(HeadlineWeight weight)
{
    // Every value other than regular gives 700, so a third weight would need its own branch here.
    return weight == HeadlineWeight::regular ? 400 : 700;
}

// Separates the system designs, which carry no family name, from the named families. Courier at 48
// points with weight 700 gives Design::family with the family "Courier New", while rounded gives
// Design::rounded and leaves the family empty. Inside the body, the name font means the parameter
// and hides the function.
HeadlineTypeface font(HeadlineFont font, double pointSize, int weight, bool italic)
{
    HeadlineTypeface typeface;
    switch (font) {
    case HeadlineFont::system:
        typeface.design = HeadlineTypeface::Design::standard;
        break;
    case HeadlineFont::rounded:
        typeface.design = HeadlineTypeface::Design::rounded;
        break;
    case HeadlineFont::serif:
        typeface.design = HeadlineTypeface::Design::serif;
        break;
    // Any font without a case above is treated as a family, so a further system design must get
    // its own case, or its keyword would be used as a family name.
    default:
        typeface.design = HeadlineTypeface::Design::family;
        typeface.family = rawValue(font);
        break;
    }
    // Size, weight and italic are taken over as given, without clamping, for system designs and
    // families alike.
    typeface.pointSize = pointSize;
    typeface.weight = weight;
    typeface.italic = italic;
    return typeface;
}

QString gradientDirectionLabel(GradientDirection direction)
{
    // There is no default branch, so a compiler that checks enum switches can report a direction
    // without a label.
    switch (direction) {
    case GradientDirection::topLeadingToBottomTrailing:
        return QStringLiteral("\u2198 Diagonal");
    case GradientDirection::topToBottom:
        return QStringLiteral("\u2193 Vertical");
    case GradientDirection::leadingToTrailing:
        return QStringLiteral("\u2192 Horizontal");
    case GradientDirection::bottomLeadingToTopTrailing:
        return QStringLiteral("\u2197 Diagonal up");
    }
    // Reached only by a value that is none of the enumerators, for instance one made by a cast;
    // the label is then empty.
    return {};
}
