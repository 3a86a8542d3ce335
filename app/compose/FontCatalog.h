#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// The headline font families a style may name, mapped to open fonts that Debian packages install
// (scripts/install-deps). The style keeps the family it asked for; only drawing substitutes.
// The screen editor and the renderer both go through here, so they draw the same letters.
//
// A store listing may be in any script. Each family draws with its own face where that face has
// the glyphs, and with a Noto face of the same kind (sans, serif, mono) for every script it
// lacks; Han characters take the CJK face of the listing's language (Japanese, Korean,
// Simplified or Traditional Chinese shape them differently). Which face draws a character is
// decided here, from the fonts' own character maps, never by Qt's font merging: its choice of
// fallback depends on which fonts a thread used before. Safe to call from any thread.
class FontCatalog
{
public:
    // Which Noto faces stand in for the scripts a family lacks.
    enum class Kind { sans, serif, mono };

    struct Substitution
    {
        QString requested; // the family as a style stores it ("Avenir Next", "system" ...)
        QStringList installed; // open families to use, best first
        QString fallback; // a family of the same kind that is always installed
        Kind kind = Kind::sans;
    };

    // Every family a style can name, in the order of the headline font choices.
    static const QList<Substitution> &table();

    // The installed family drawn for `requested`: the first of its substitutes that is installed,
    // else its fallback; an unknown name draws as the system family.
    static QString family(QStringView requested);

    // The installed faces that draw what `requested`'s family has no glyphs for, best first,
    // for a listing in `locale` (a store language code such as "ja" or "zh-Hant"; may be empty).
    static QStringList scriptFallbacks(QStringView requested, QStringView locale = {});

    // Whether an installed family has a glyph for `character` (remembered).
    static bool covers(const QString &family, char32_t character);

    // A font for drawing: `requested` family substituted, `pixelSize` in pixels of `target` (the
    // device the text is drawn on; the reference device when none is given). Sizes keep their
    // fractions whatever the device's resolution.
    static QFont font(
        QStringView requested, double pixelSize, bool bold, bool italic, const QPaintDevice *target = nullptr);

    // The device text is measured on: 72 dots per inch, so a point is a pixel.
    static const QPaintDevice *referenceDevice();

    // The colour emoji face (fonts-noto-color-emoji) that draws flags and pictographs in the
    // screens' text; empty when it is not installed.
    static QString emojiFamily();

    // The families the screens' text asks for: `requested` substituted, then the emoji face, so
    // a flag is drawn from colour glyphs and not from whatever face the system picks first.
    static QStringList screenFamilies(QStringView requested);

    // Whether a family is installed (checked once per family and remembered).
    static bool isInstalled(const QString &family);

    // Runs `work` on the one thread kept for laying out text and asking faces for characters,
    // and returns when it is done (at once when called there; an exception comes back to the
    // caller). A thread keeps every face it opens for as long as it runs, a CJK face over a
    // megabyte of it: text laid out on each render thread kept a set of faces per thread. The
    // thread ends when text has stopped for a while, and its faces with it.
    static void onTextThread(const std::function<void()> &work);

    // FreeType maps a font file anew for every face it opens, on every thread: a CJK collection
    // (20 to 27 MB, a face per region) is mapped once per face, and the pages each mapping touches
    // count in the process's resident memory once per mapping. This maps each installed CJK
    // collection once for the process and hands its faces to the font database from that memory,
    // so all faces read the same pages; the letters are the same file's. Once per process, before
    // text is drawn (faces opened before keep their own mappings). Returns the files shared.
    static QStringList shareCollections();
};
