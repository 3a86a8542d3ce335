/*
 * Checks that the font table resolves each listed family to an installed font, and that the symbol
 * catalogue paints its icons in a given colour and refuses unknown names.
 */
#include "app/compose/FontCatalog.h"
#include "app/compose/SymbolCatalog.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(FontCatalog, EveryHeadlineFamilyDrawsWithAnInstalledFont)
{
    const QStringList requested {"system", "rounded", "serif", "New York", "Avenir Next", "Helvetica Neue", "Georgia",
        "Palatino", "Courier New", "Menlo", "Futura", "Marker Felt"};
    ASSERT_EQ(FontCatalog::table().size(), requested.size());
    for (int i = 0; i < requested.size(); ++i) {
        EXPECT_EQ(FontCatalog::table()[i].requested, requested[i]);
        const QString family = FontCatalog::family(requested[i]);
        EXPECT_TRUE(FontCatalog::isInstalled(family)) << family.toStdString();
        // The substitutes named for scripts/install-deps's packages are what draws here.
        EXPECT_EQ(family, FontCatalog::table()[i].installed.front()) << requested[i].toStdString();
    }
    // An unknown family falls back to the system one.
    EXPECT_EQ(FontCatalog::family(u"Comic Sans"), FontCatalog::family(u"system"));

    const QFont font = FontCatalog::font(u"Georgia", 106.5, true, true);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 106.5);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
}

TEST(SymbolCatalog, DrawsOurOwnIconsInTheGivenColour)
{
    EXPECT_TRUE(SymbolCatalog::names().contains("photo"));
    EXPECT_TRUE(SymbolCatalog::names().contains("photo.fill"));
    EXPECT_TRUE(SymbolCatalog::svg(u"nope").isEmpty());

    QImage image(48, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    EXPECT_FALSE(SymbolCatalog::paint(p, u"nope", QRectF(0, 0, 48, 40), Qt::red));
    EXPECT_TRUE(SymbolCatalog::paint(p, u"photo.fill", QRectF(0, 0, 48, 40), Qt::red));
    p.end();
    // A point below and left of the centre, inside the filled shape. pixelColor undoes the
    // premultiplied alpha, so red reads 255 even where the pixel is not fully opaque.
    const QColor middle = image.pixelColor(12, 28);
    EXPECT_EQ(middle.red(), 255);
    EXPECT_GT(middle.alpha(), 200);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
