#include "app/model/Project.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/listing/IconCards.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/BrandLook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const LocaleCode en(QStringLiteral("en-US"));

class ListingCardsLayoutTest : public testsupport::TempProfileTest
{
protected:
    const uitest::BrandLook look;
};

// Where a widget stands in `frame`'s coordinates.
QRect within(QWidget *frame, QWidget *widget)
{
    return QRect(widget->mapTo(frame, QPoint()), widget->size());
}

// The capsule a kit button draws, in `frame`'s coordinates.
QRect capsuleWithin(QWidget *frame, QWidget *button)
{
    const QRect capsule = QRect(QPoint(), button->size()).marginsRemoved(BrandSecondaryButtonStyle::margins());
    return capsule.translated(button->mapTo(frame, QPoint()));
}

void settleLayouts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

// The device chips stand on the card's text edge with the card's own gap above and below them.
TEST_F(ListingCardsLayoutTest, TheDeviceChipsStandEvenlyBetweenTheHeaderAndTheCaption)
{
    auto project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios, TargetPlatform::tvos}, {en}, en,
        QStringLiteral("Plans your week."));
    ListingTabWidget widget(new ListingTab(project));
    widget.resize(1100, 900);
    widget.show();
    settleLayouts();
    auto *card = widget.findChild<QWidget *>(QStringLiteral("deviceCard"));
    ASSERT_NE(card, nullptr);
    auto *header = card->findChild<FormHeader *>();
    auto *caption = card->findChild<QWidget *>(QStringLiteral("deviceCaption"));
    ASSERT_TRUE(header && caption && !widget.deviceSegments().isEmpty());
    const QRect chip = capsuleWithin(card, widget.deviceSegments().first());
    EXPECT_EQ(chip.top() - within(card, header).bottom(), within(card, caption).top() - chip.bottom());
    EXPECT_EQ(chip.left(), within(card, caption).left());
}

// The App Icon card's status and its buttons stay together at the top beside the well, the
// buttons' capsules on the status text's edge.
TEST_F(ListingCardsLayoutTest, TheIconStatusAndItsButtonsStayTogether)
{
    QTemporaryDir folder;
    auto project = Project::make(QStringLiteral("Plans"), {TargetPlatform::ios}, {en}, en, QString());
    AppStoreIconCardWidget card(new AppStoreIconCard(project, folder.path()));
    card.resize(600, card.sizeHint().height());
    card.show();
    settleLayouts();
    const QRect status = within(&card, card.statusLabel());
    const QRect choose = capsuleWithin(&card, card.chooseButton());
    EXPECT_EQ(choose.top() - status.bottom() - 1, 8);
    EXPECT_EQ(choose.left(), status.left());
    EXPECT_FALSE(card.readyMark()->isVisible());

    // A ready icon: the green seal stands before the status, the buttons stay on the seal's edge.
    QImage square(1024, 1024, QImage::Format_RGB32);
    square.fill(Qt::darkCyan);
    const QString picked = folder.filePath(QStringLiteral("picked.png"));
    ASSERT_TRUE(square.save(picked));
    testsupport::runTask(card.findChild<AppStoreIconCard *>()->setLogo(picked));
    settleLayouts();
    EXPECT_EQ(card.statusLabel()->text(), QStringLiteral("1024×1024, ready"));
    ASSERT_TRUE(card.readyMark()->isVisible());
    EXPECT_LT(within(&card, card.readyMark()).right(), within(&card, card.statusLabel()).left());
    EXPECT_EQ(capsuleWithin(&card, card.chooseButton()).left(), within(&card, card.readyMark()).left());
}
