/*
 * Guards against a screen asking for a symbol that the catalog cannot draw. Names come from two
 * sources, a regular expression run over the UI sources and a hand-kept list for those the
 * expression cannot see, and are merged into one set. Each name must then have SVG data and leave
 * visible pixels on an empty image. The catalog's own name list is checked for duplicates at the
 * end.
 */
#include "app/compose/SymbolCatalog.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Symbol names written where the screens hand them to a symbol-drawing call.
QSet<QString> namesInScreenSources()
{
    // The macro has to be a string literal, because it is joined to the relative path at compile
    // time.
    const QString root = QStringLiteral(BREVANO_FIXTURES_DIR "/../../app/ui");
    // Captures a lower-case dotted name only when the literal directly follows the call, as in
    // setIcon(QStringLiteral("trash")), which yields trash. For SymbolCatalog::paint the first
    // argument is skipped up to its comma. A name held in a variable or table is not matched and
    // belongs in namesPassedAsData. The "re" delimiter is needed because the pattern itself
    // contains a parenthesis followed by a quote, which would end a plain raw string.
    static const QRegularExpression call(
        QStringLiteral(R"re((?:SymbolIcon|setSymbol|IconButton|setIcon|symbol|SymbolCatalog::paint\([^,]*,)\s*\(?\s*)re"
                       R"re((?:QStringLiteral\(|u)"([a-z0-9]+(?:\.[a-z0-9]+)*)")re"));
    QSet<QString> names;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();)
            names.insert(match.next().captured(1));
    }
    return names;
}

// Names the screens pass as data (tables of pages, rows, platforms) rather than in a call.
const QStringList namesPassedAsData {
    QStringLiteral("vozirids"), QStringLiteral("square.grid.2x2.fill"), QStringLiteral("key.fill"),
    QStringLiteral("wand.and.stars"), QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("arrow.down.app.fill"),
    QStringLiteral("exclamationmark.triangle"), QStringLiteral("person.2"), QStringLiteral("plus"),
    QStringLiteral("square.and.pencil"), QStringLiteral("trash"), QStringLiteral("checkmark"),
    QStringLiteral("chevron.up.chevron.down"), QStringLiteral("apple.logo"), QStringLiteral("checkmark.seal.fill"),
    QStringLiteral("mic.fill"), QStringLiteral("mic.slash"), QStringLiteral("stop.fill"),
    QStringLiteral("arrow.up.forward.square"), QStringLiteral("folder"), QStringLiteral("paperplane.fill"),
    QStringLiteral("person.2.fill"), QStringLiteral("tray.and.arrow.up.fill"), QStringLiteral("square.stack.3d.up.fill"),
    QStringLiteral("tag.fill"), QStringLiteral("arrow.triangle.branch"),
};

} // namespace

TEST(SymbolNames, EveryNameTheScreensUseHasAnIcon)
{
    QSet<QString> names = namesInScreenSources();
    // A wrong root directory or an outdated pattern would otherwise leave almost nothing to check
    // and let the test pass.
    EXPECT_GT(names.size(), 5) << "the source scan found too little; is the pattern still right?";
    for (const QString &name : namesPassedAsData)
        names.insert(name);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(SymbolCatalog::svg(name).isEmpty());
        // And it draws something.
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it must be cleared before alpha can show what
        // was drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(SymbolCatalog::paint(painter, name, QRectF(0, 0, 24, 24), Qt::white));
        // Painting has to be finished before the pixels are read.
        painter.end();
        int covered = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                covered += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        // Counts pixels more than half opaque, so a faint trace is not enough: over 10 of the 576
        // must be covered.
        EXPECT_GT(covered, 10);
    }
    const QStringList all = SymbolCatalog::names();
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size()) << "a name is defined twice";
}
