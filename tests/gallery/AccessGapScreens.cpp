// The store-access card of the kit, for an App Store key and a Play service account.

#include "tests/gallery/Gallery.h"

#include "app/ui/kit/GlassEditor.h"
#include "app/ui/kit/StoreAccessGapCard.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Stacks two store-access cards and a glass editor in one column and registers that page as a
// single gallery screen. Ownership follows Qt's parent chain: the layout hands each widget to the
// page, and the page goes back to the gallery.
QWidget *gapCards()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // This card is given no account address (std::nullopt), while the importing card below carries
    // one, so both layouts appear.
    column->addWidget(new StoreAccessGapCard({StoreAccessGap::Store::appStore, StoreAccessGap::Purpose::publishing,
        QStringLiteral("com.vandrel.sample"), std::nullopt, QStringLiteral("403")}));
    column->addWidget(new StoreAccessGapCard({StoreAccessGap::Store::playStore, StoreAccessGap::Purpose::importing,
        QStringLiteral("com.vandrel.sample"), QStringLiteral("publisher@sample-project.iam.gserviceaccount.com"),
        QStringLiteral("403")}));
    auto *editor = new QPlainTextEdit(QStringLiteral("A calm timer for focused work. This editor wears the glass "
                                                     "look of every multi-line text of the listing."));
    editor->setFixedHeight(90);
    column->addWidget(new GlassEditor(editor));
    // The stretch takes the spare height, so the cards keep their natural size at the top.
    column->addStretch(1);
    return page;
}

BREVANO_GALLERY_SCREEN(kitAccessGap, {QStringLiteral("kit.storeAccessGap"), {760, 1280}, [](gallery::Context &) {
    return gallery::onScrollingBackground(gapCards());
}});

} // namespace
