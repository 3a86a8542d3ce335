/*
 * Asks a model to design poster versions, to pick a look and palette, or to adjust a style, and
 * checks the ids it names against the lists on offer when designing or picking. For designs,
 * slotPlan fixes shape and colour source per version, the two prompt builders describe those
 * slots, and readVersions matches the reply to them by position, so all of them must get the same
 * slot list. Bad replies are handled differently: design throws when no version survives,
 * pickStyle picks at random, and adjustStyle returns no changes.
 */
#include "app/ai/MarketingDirector.h"

#include "app/ai/AIWriting.h"
#include "app/ai/ModelAnswer.h"
#include "app/model/StyleVocabulary.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>

namespace MarketingDirector {

namespace {

// The prompts and Version::shapeID both use this lower-case form, so the shape names the model
// reads are the ones stored with the result.
QString lowerName(const MarketingTemplate &shape)
{
    return shape.name.toLower();
}

// Dashes become commas (spaced ones first), then white space and line breaks go from the ends.
QString withoutDashes(QString text)
{
    // Handling the bare dash first would leave the old spaces around the comma: "Play — win" would
    // become "Play ,  win" instead of "Play, win". Plain hyphens are not touched, so "two-player"
    // stays as it is.
    text.replace(QStringLiteral(" \u2014 "), QStringLiteral(", "));
    text.replace(QStringLiteral(" \u2013 "), QStringLiteral(", "));
    text.replace(QStringLiteral("\u2014"), QStringLiteral(", "));
    text.replace(QStringLiteral("\u2013"), QStringLiteral(", "));
    return text.trimmed();
}

// A missing key, a number or any other non-string counts as empty text, so callers need only one
// check for emptiness.
QString cleaned(const QJsonValue &value)
{
    return value.isString() ? withoutDashes(value.toString()) : QString();
}

// Case and diacritics ignored, whatever the locale.
QString folded(const QString &text)
{
    // Form D splits an accented letter into its base letter and a combining mark, and the loop
    // drops the mark: "Café" ends as "cafe". Without the split the accent would be part of the
    // letter and could not be removed.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    }
    return out.toLower();
}

// Keeps the order of the choices, which readVersions relies on when it walks the ids to find a
// free pair.
QStringList idsOf(const QList<Choice> &choices)
{
    QStringList ids;
    for (const Choice &c : choices)
        ids << c.id;
    return ids;
}

// Palette ids begin with their source and a hyphen. The hyphen is part of the test so that one
// source can't match a longer name: "logo" takes "logo-1" but not "logotype-1".
QList<Choice> fromSource(const QList<Choice> &palettes, const QString &source)
{
    QList<Choice> out;
    for (const Choice &p : palettes) {
        if (p.id.startsWith(source + u'-'))
            out.append(p);
    }
    return out;
}

// One line per choice, "- id: mood". The id is what the model must send back, and the mood is what
// it has to choose by.
QString listLines(const QList<Choice> &choices)
{
    QStringList lines;
    for (const Choice &c : choices)
        lines << QStringLiteral("- ") + c.id + QStringLiteral(": ") + c.mood;
    return lines.join(u'\n');
}

} // namespace

DesignError::DesignError()
    : BrevanoError(QCoreApplication::translate(
        "MarketingDirector", "The AI's designs couldn't be used this time. Try again."))
{ }

// Plans ten versions. The shapes follow a fixed order in which no two neighbours are the same, and
// the sources are dealt out in turn. With two sources, the three proof slots at positions 0, 4 and
// 9 get the first, the first and the second source.
QList<Slot> slotPlan(const QStringList &sources)
{
    const QList<const MarketingTemplate *> cycle {&MarketingTemplate::proof(), &MarketingTemplate::acclaim(),
        &MarketingTemplate::statement(), &MarketingTemplate::launch(), &MarketingTemplate::proof(),
        &MarketingTemplate::statement(), &MarketingTemplate::acclaim(), &MarketingTemplate::launch(),
        &MarketingTemplate::statement(), &MarketingTemplate::proof()};
    // With no sources the modulo below would divide by zero, so "logo" stands in as the only one.
    const QStringList used = sources.isEmpty() ? QStringList {QStringLiteral("logo")} : sources;
    QList<Slot> slots;
    for (int i = 0; i < cycle.size(); ++i)
        slots.append({*cycle.at(i), used.at(i % used.size())});
    return slots;
}

// Looks not shown yet come first, and each group keeps its own order. Nothing is removed, so the
// result is still usable when all looks were shown: A, B, C with A shown gives B, C, A.
QList<Choice> lookOrder(const QList<Choice> &looks, const QSet<QString> &shown)
{
    QList<Choice> fresh, seen;
    for (const Choice &l : looks)
        (shown.contains(l.id) ? seen : fresh).append(l);
    return fresh + seen;
}

QString designSystemPrompt(const Context &context, int slots)
{
    // These three switches choose between the developer's own content and invented examples. They
    // have to agree with readVersions, which also prefers the entered award and figures over the
    // model's.
    const bool request = !context.request.trimmed().isEmpty();
    const bool award = !context.award.isEmpty();
    const bool figures = !context.stats.isEmpty();
    QString s = QStringLiteral("You are an App Store art director and copywriter. You design one marketing screenshot: "
                               "a poster that argues for the app rather than showing it. You design ")
        + QString::number(slots)
        + QStringLiteral(" versions so the developer can see every option and choose. Each version's shape and colour "
                         "source are given; for each, pick a look and a palette from its source by id, and write its "
                         "words. ");
    // With a request, the versions vary only in wording around one message; without one, each
    // version gets a different angle.
    s += request ? QStringLiteral(
             "Spread the looks and palettes so no two versions look alike. THE DEVELOPER'S REQUEST comes first: every "
             "version says what it asks for. Do exactly what it says: the claim to make, the words to use, the tone, "
             "the length. Variety comes from different wordings of that same message (shorter, bolder, warmer, more "
             "direct), never from switching to another message. A version that ignores the request is wrong, however "
             "good its copy. When the request's own words fit as a headline, at least one version uses them nearly as "
             "written.")
                 : QStringLiteral("Spread the looks and palettes so no two versions look alike, and give every version "
                                  "its own angle: the core benefit, the feeling, the challenge, the proof, the "
                                  "invitation.");
    s += QStringLiteral("\n\nGround every message in what the app actually does, from its description. Name the real "
                        "game, feature or outcome; never write a line that would fit any app.");
    if (request)
        s += QStringLiteral(" The description backs up the request; it never replaces it.");
    s += QStringLiteral("\n\nWRITING RULES\n- headline: at most ") + QString::number(34)
        + QStringLiteral(
            " characters, four to six words, no trailing period. Concrete and confident, like a store editor, not an "
            "ad: no exclamation marks, no \"revolutionary\", \"seamless\", \"elevate\", \"unlock\".\n- accent_word: "
            "ONE word copied exactly from the headline, the one carrying the meaning. Never a small word like \"the\", "
            "\"your\", \"a\", \"with\", \"and\".\n- subtitle: one supporting line under 70 characters that adds "
            "something the headline does not. Empty string if it would only repeat it.\n- Shapes \"acclaim\" and "
            "\"proof\" show figures below the headline; the headline frames them and does not repeat them.");
    if (request)
        s += QStringLiteral(" Their headline still says what the request asks; the figures only back it up.");
    s += QStringLiteral("\n- award (acclaim only): ");
    s += award ? QStringLiteral("use exactly \"") + context.award + QStringLiteral("\".")
               : QStringLiteral("an example badge line in the style of \"App Store Editors' Choice\" or \"Best Card "
                                "Game 2026\". The developer replaces it with a real one.");
    s += QStringLiteral("\n- rating (acclaim only): ");
    // An award entered by the developer comes without an example rating, and readVersions likewise
    // ignores any rating the model sends in that case.
    s += award ? QStringLiteral("omit.") : QStringLiteral("an example between 4.5 and 4.9.");
    s += QStringLiteral("\n- stats (acclaim and proof): ");
    s += figures ? QStringLiteral("use exactly the developer's numbers.")
                 : QStringLiteral("three example value and label pairs suited to this app, short values like \"1M+\", "
                                  "\"4.8\", \"120+\". The developer replaces them with real ones.");
    // The ban on dashes is backed up in code: withoutDashes turns em and en dashes in the reply
    // into commas.
    s += QStringLiteral("\n- Never use dashes of any kind.\n- The developer's notes about the app are intent, not a "
                        "script: never quote them back. The request for this screen is different: follow it.\n- Write "
                        "in ")
        + context.languageName
        + QStringLiteral(".\n\nRespond ONLY with JSON, no fences and no commentary, one entry per version in "
                         "order:\n{\"versions\":[{\"look\":\"<id>\",\"palette\":\"<id>\",\"headline\":\"...\","
                         "\"accent_word\":\"...\",\"subtitle\":\"...\",\"award\":\"...\",\"rating\":4.8,\"stats\":[{"
                         "\"value\":\"...\",\"label\":\"...\"}]}]}");
    return s;
}

QString designUserPrompt(const Context &context, const QList<Slot> &slots, const QList<Choice> &looks,
    const QList<Choice> &palettes)
{
    QString s;
    const QString request = context.request.trimmed();
    if (!request.isEmpty())
        s += QStringLiteral("THE DEVELOPER'S REQUEST FOR THIS SCREEN (every version follows it):\n") + request
            + QStringLiteral("\n\n");
    QString description = context.description;
    // Longer descriptions are cut to 2500 characters and an ellipsis is added, which bounds the
    // prompt and shows the model that the text goes on.
    if (description.size() > 2500)
        description = description.left(2500) + QStringLiteral("\u2026");
    const QList<std::pair<QString, QString>> facts {{"App name", context.appName},
        {"Store subtitle", context.subtitle}, {"Description", description}, {"Keywords", context.keywords},
        {"Promotional text", context.promoText}, {"Developer's notes", context.brief},
        {"This screen is", context.position}, {"Award the developer entered", context.award}};
    QStringList lines;
    // Facts that are empty or only white space are left out completely, so the model sees no label
    // without a value.
    for (const auto &[label, value] : facts) {
        if (!value.trimmed().isEmpty())
            lines << label + QStringLiteral(": ") + value;
    }
    if (!context.stats.isEmpty()) {
        QStringList figures;
        for (const Stat &stat : context.stats)
            figures << stat.value + u' ' + stat.label;
        lines << QStringLiteral("Numbers the developer entered: ") + figures.join(QStringLiteral(", "));
    }
    s += lines.join(u'\n');
    QStringList shapes;
    // Each shape is explained once here, although slotPlan uses it several times; the version
    // lines below then refer to it by name. Line breaks in the directive become spaces to keep
    // each shape on a single bullet line.
    for (const MarketingTemplate *shape : {&MarketingTemplate::acclaim(), &MarketingTemplate::proof(),
             &MarketingTemplate::statement(), &MarketingTemplate::launch()}) {
        QString directive = shape->copyDirective;
        directive.replace(u'\n', u' ');
        shapes << QStringLiteral("- ") + lowerName(*shape) + QStringLiteral(": ") + directive;
    }
    s += QStringLiteral("\n\nShapes:\n") + shapes.join(u'\n');
    QStringList versions;
    // The numbers count from 1 for the model, but the reply carries no version number. The order
    // of these lines is what ties entry k of the answer to slot k.
    for (qsizetype i = 0; i < slots.size(); ++i) {
        const Slot &slot = slots.at(i);
        versions << QStringLiteral("Version ") + QString::number(i + 1) + QStringLiteral(": shape ")
                + lowerName(slot.shape) + QStringLiteral(" (") + slot.shape.blurb + QStringLiteral("). Palette from: ")
                + idsOf(fromSource(palettes, slot.source)).join(QStringLiteral(", "));
    }
    s += QStringLiteral("\n\nVersions to design:\n") + versions.join(u'\n');
    s += QStringLiteral("\n\nLooks:\n") + listLines(looks);
    s += QStringLiteral("\n\nPalettes (contrast already checked):\n") + listLines(palettes);
    return s;
}

// Turns the model's answer into versions that use only known ids and, as long as free pairs
// remain, never the same look and palette twice. The result can be shorter than the plan, and is
// empty when the answer or one of the lists can't be used.
QList<Version> readVersions(const QString &answer, const Context &context, const QList<Slot> &slots,
    const QList<Choice> &looks, const QList<Choice> &palettes)
{
    QList<Version> result;
    const auto object = ModelAnswer::jsonObject(answer);
    if (!object || !object->value("versions").isArray())
        return result;
    const QJsonArray entries = object->value("versions").toArray();
    // One entry that is not an object rejects the whole answer, before any version is built.
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            return result;
    }
    if (palettes.isEmpty() || slots.isEmpty() || looks.isEmpty())
        return result;
    const QStringList lookIDs = idsOf(looks);
    QSet<QString> used;
    QString previousLook;
    // Surplus entries are ignored and missing ones simply give fewer versions. A skipped entry
    // still uses up its slot, so later entries keep the shape and source they were written for.
    for (qsizetype k = 0; k < std::min<qsizetype>(entries.size(), slots.size()); ++k) {
        const QJsonObject e = entries.at(k).toObject();
        const Slot &slot = slots.at(k);
        QString headline = cleaned(e.value("headline"));
        // The prompt asks for at most 34 characters and up to 40 are accepted here. The length is
        // taken before the final period goes, so 40 letters plus a period are 41 and the version
        // is dropped.
        if (headline.isEmpty() || headline.size() > 40)
            continue;
        if (headline.endsWith(u'.'))
            headline.chop(1);
        QList<Choice> candidates = fromSource(palettes, slot.source);
        // When the source has no palettes, every palette is allowed, which also keeps the list
        // non-empty for the modulo further down.
        if (candidates.isEmpty())
            candidates = palettes;
        const QStringList candidateIDs = idsOf(candidates);
        const QString modelLook
            = e.value("look").isString() && lookIDs.contains(e.value("look").toString()) ? e.value("look").toString() : QString();
        const QString modelPalette = e.value("palette").isString() && candidateIDs.contains(e.value("palette").toString())
            ? e.value("palette").toString()
            : QString();
        QString look, palette;
        // The model's choice stands only if both ids are valid, the palette belongs to this slot's
        // candidates and the pair is still free.
        if (!modelLook.isEmpty() && !modelPalette.isEmpty() && !used.contains(modelLook + u'|' + modelPalette)) {
            look = modelLook;
            palette = modelPalette;
        } else {
            // Looks are tried in order of preference: the model's own, then the others, and the
            // previous version's look last so that neighbours differ where possible. Suppose the
            // model repeats A with palette p and that pair is taken: A with q is tried next, and B
            // only when A has no free palette left.
            QStringList order;
            if (!modelLook.isEmpty())
                order << modelLook;
            for (const QString &id : lookIDs) {
                if (id != previousLook && id != modelLook)
                    order << id;
            }
            // For the first version this is empty, and the loop skips it.
            order << previousLook;
            for (const QString &l : order) {
                // The break below leaves only the palette loop, so this test is what stops later
                // looks from replacing the pair already found.
                if (l.isEmpty() || !look.isEmpty())
                    continue;
                for (const QString &p : candidateIDs) {
                    if (!used.contains(l + u'|' + p)) {
                        look = l;
                        palette = p;
                        break;
                    }
                }
            }
            // Reached only when every look is already paired with every candidate palette, so a
            // repeat can't be avoided. The position spreads the repeats: with two looks and one
            // palette, the third version (k = 2) gets look 0 and palette 0.
            if (look.isEmpty()) {
                look = lookIDs.at(k % lookIDs.size());
                palette = candidateIDs.at(k % candidateIDs.size());
            }
        }
        // The final pair is recorded even when it was forced, and the next round compares with the
        // look really used rather than the one the model asked for.
        used.insert(look + u'|' + palette);
        previousLook = look;

        Version v;
        v.shapeID = lowerName(slot.shape);
        v.lookID = look;
        v.paletteID = palette;
        v.headline = headline;
        // The comparison ignores case and accents, but the headline's own word is stored: "cafe"
        // finds "Café". If nothing matches, the longest word is used, and the first one among
        // equals.
        const QString accent = folded(cleaned(e.value("accent_word")));
        const QStringList words = headline.split(u' ', Qt::SkipEmptyParts);
        for (const QString &w : words) {
            if (folded(w) == accent) {
                v.accentWord = w;
                break;
            }
        }
        if (v.accentWord.isEmpty()) {
            for (const QString &w : words) {
                if (w.size() > v.accentWord.size())
                    v.accentWord = w;
            }
        }
        v.subtitle = cleaned(e.value("subtitle"));
        // An overlong subtitle is removed rather than cut, since half a sentence would be worse
        // than none. The prompt asks for under 70 characters, which leaves some room before this
        // limit.
        if (v.subtitle.size() > 90)
            v.subtitle.clear();
        // Award and rating are read only for shapes that show them. The developer's award is used
        // as entered; text or a rating from the model sets figuresSuggested, marking the version
        // as holding example content to be replaced.
        if (slot.shape.showsAward) {
            if (!context.award.isEmpty()) {
                v.award = context.award;
            } else {
                v.award = cleaned(e.value("award"));
                if (!v.award.isEmpty())
                    v.figuresSuggested = true;
                if (e.value("rating").isDouble()) {
                    // A rating of 3.2 becomes 4.0 and 9 becomes 5.0. Without a number the field
                    // keeps its default and sets no mark.
                    v.rating = std::clamp(e.value("rating").toDouble(), 4.0, 5.0);
                    v.figuresSuggested = true;
                }
            }
        }
        if (slot.shape.showsStats) {
            if (!context.stats.isEmpty()) {
                v.stats = context.stats.mid(0, 3);
            } else if (e.value("stats").isArray()) {
                const QJsonArray stats = e.value("stats").toArray();
                // A single element that is not an object discards all suggested figures, because
                // the loop below then never starts.
                bool objects = std::all_of(stats.begin(), stats.end(), [](const QJsonValue &s) { return s.isObject(); });
                // Only the first three elements are looked at, so an empty value among them leaves
                // fewer figures and a fourth is not moved up. Values are cut to 8 characters and
                // labels to 24.
                for (qsizetype i = 0; objects && i < std::min<qsizetype>(3, stats.size()); ++i) {
                    const QJsonObject s = stats.at(i).toObject();
                    const QString value = cleaned(s.value("value"));
                    if (value.isEmpty())
                        continue;
                    v.stats.append({value.left(8), cleaned(s.value("label")).left(24)});
                }
                if (!v.stats.isEmpty())
                    v.figuresSuggested = true;
            }
        }
        result.append(v);
    }
    return result;
}

QCoro::Task<QList<Version>> design(Context context, QList<Choice> palettes, QStringList sources,
    QSet<QString> shownLooks, QList<Choice> looks, std::shared_ptr<CancelToken> cancel)
{
    const QList<Slot> slots = slotPlan(sources);
    // The reordered looks go to the prompt and to readVersions alike, so looks not shown yet come
    // first both in what the model reads and in the fallback search.
    const QList<Choice> ordered = lookOrder(looks, shownLooks);
    const QString system = designSystemPrompt(context, int(slots.size()));
    const QString user = designUserPrompt(context, slots, ordered, palettes);
    auto request = AIWriting::ask(user, std::nullopt, 4000, system, cancel);
    const QString answer = co_await std::move(request);
    const QList<Version> versions = readVersions(answer, context, slots, ordered, palettes);
    // Partial results are accepted; only an answer without a single usable version is an error.
    if (versions.isEmpty())
        throw DesignError();
    co_return versions;
}

QString pickInstructions()
{
    return QStringLiteral(
        "You are an App Store art director. You choose the visual style for a set of store screenshots so it fits "
        "the app and makes the screenshots easy to read.\nPick exactly one look and one palette from the lists, by "
        "id. Prefer a palette whose mood suits the app and that contrasts with the screenshot, so the device stands "
        "out from the background.\nRespond ONLY with JSON: {\"look\": \"<id>\", \"palette\": \"<id>\"}. No other "
        "text.");
}

// The offered looks are listed here, not the full set, so the model is not shown the ones to
// avoid. Empty facts read "(unspecified)".
QString pickPrompt(const QString &appName, const QString &description, const QList<Choice> &offered,
    const QList<Choice> &palettes)
{
    return QStringLiteral("App name: ") + (appName.isEmpty() ? QStringLiteral("(unspecified)") : appName)
        + QStringLiteral("\nApp description: ")
        + (description.isEmpty() ? QStringLiteral("(unspecified)") : description) + QStringLiteral("\n\nLooks:\n")
        + listLines(offered) + QStringLiteral("\n\nPalettes (all in the app's own colours):\n") + listLines(palettes);
}

// Returns a look id and a palette id taken from the lists even when the reply is unreadable, so a
// bad answer costs the fit but not the result. Both lists need at least one entry, because the
// random choice has to find something.
QCoro::Task<std::pair<QString, QString>> pickStyle(std::optional<QByteArray> image, QString appName,
    QString description, QList<Choice> looks, QList<Choice> palettes, QSet<QString> avoid,
    std::shared_ptr<CancelToken> cancel)
{
    QList<Choice> offered;
    for (const Choice &l : looks) {
        if (!avoid.contains(l.id))
            offered.append(l);
    }
    // If every look is to be avoided, the full list is offered again; otherwise there would be
    // nothing to choose from.
    if (offered.isEmpty())
        offered = looks;
    auto request = AIWriting::ask(pickPrompt(appName, description, offered, palettes), image, 256, pickInstructions(), cancel);
    const QString answer = co_await std::move(request);
    const QJsonObject object = ModelAnswer::jsonObject(answer).value_or(QJsonObject());
    const QStringList offeredIDs = idsOf(offered), paletteIDs = idsOf(palettes);
    const QString look = object.value("look").toString();
    const QString palette = object.value("palette").toString();
    auto random = [](const QStringList &ids) { return ids.at(int(QRandomGenerator::global()->bounded(ids.size()))); };
    // Look and palette are checked separately, so a valid look is kept when only the palette is
    // unknown. A look outside the offered list counts as unknown even if it exists, which keeps
    // avoided looks out.
    co_return std::make_pair(
        object.value("look").isString() && offeredIDs.contains(look) ? look : random(offeredIDs),
        object.value("palette").isString() && paletteIDs.contains(palette) ? palette : random(paletteIDs));
}

QString adjustInstructions(const QList<Choice> &looks, const QList<Choice> &palettes)
{
    QStringList paletteEntries;
    for (const Choice &p : palettes)
        paletteEntries << p.id + QStringLiteral(": ") + p.mood;
    QStringList fonts;
    // The font names come from the enum itself, so a new HeadlineFont case appears in the prompt
    // without a change here. The other keys and their ranges are written out below and must be
    // kept up to date by hand.
    for (HeadlineFont f : allCases<HeadlineFont>())
        fonts << rawValue(f);
    return QStringLiteral(
               "You adjust the visual style of a set of App Store screenshots. Every screen shares one style. The user "
               "tells you what to change. Change only what they asked for and keep everything else.\nRespond ONLY with "
               "a JSON object holding the keys that should change, plus \"note\": one short plain sentence saying what "
               "you changed. No other text.\n\nKeys you may use:\n- \"color\": \"#RRGGBB\", the brand colour the "
               "background palette is built from. Use it for any colour request.\n- \"palette\": one of ")
        + idsOf(palettes).join(QStringLiteral(", ")) + QStringLiteral(" (") + paletteEntries.join(QStringLiteral("; "))
        + QStringLiteral(")\n- \"look\": one of ") + idsOf(looks).join(QStringLiteral(", "))
        + QStringLiteral(". Replaces font, frame and angle together; only when asked for a whole new look.\n- \"font\": "
                         "one of ")
        + fonts.join(QStringLiteral(", "))
        + QStringLiteral(
            "\n- \"headlineSize\": number 10 to 28\n- \"position\": top, bottom, leading, trailing (where the headline "
            "sits)\n- \"frame\": black, silver, white, hidden (the device frame)\n- \"tilt\": degrees -30 to 30 (turn "
            "left/right), \"tiltX\": -20 to 20 (lean back/forward), \"rotation\": -20 to 20\n- \"depth\", \"glow\": 0 "
            "to 1; \"reflection\", \"vignette\": 0 to 0.6\n- \"gradient\": topToBottom, topLeadingToBottomTrailing, "
            "leadingToTrailing, bottomLeadingToTopTrailing");
}

// Returns the changed style keys and the model's note. Keys and values are passed on as the model
// sent them, so the ranges in the instructions are not applied here. An unreadable reply gives an
// empty object and an empty note, which means no change.
QCoro::Task<std::pair<QJsonObject, QString>> adjustStyle(QString request, QString currentStyle,
    std::optional<QByteArray> image, QList<Choice> looks, QList<Choice> palettes, std::shared_ptr<CancelToken> cancel)
{
    const QString prompt = QStringLiteral("Current style:\n") + currentStyle + QStringLiteral("\n\nRequest: ") + request;
    auto task = AIWriting::ask(prompt, image, 400, adjustInstructions(looks, palettes), cancel);
    const QString answer = co_await std::move(task);
    QJsonObject changes = ModelAnswer::jsonObject(answer).value_or(QJsonObject());
    // take removes the note from the object while reading it, so that only style keys are left in
    // the changes.
    const QJsonValue note = changes.take(QStringLiteral("note"));
    co_return std::make_pair(changes, note.isString() ? note.toString() : QString());
}

} // namespace MarketingDirector
