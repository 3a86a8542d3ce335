#include "tests/ui/git/GitTestSupport.h"

#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/ConfettiLayer.h"
#include "app/ui/targets/SetupCompleteOverlay.h"
#include "app/ui/targets/TargetSetupView.h"
#include "app/ui/targets/TargetSetupViewWidget.h"

#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using gittest::GitScreenTest;
using testsupport::runTask;

TEST(SetupChoices, OptionsInDisplayOrderWithTheirTexts)
{
    EXPECT_EQ(SetupChoices::triggers(), (QList<ReleaseTrigger> {ReleaseTrigger::tag, ReleaseTrigger::mainPush}));
    EXPECT_EQ(SetupChoices::submissions(),
        (QList<ReleaseSubmission> {ReleaseSubmission::testFlight, ReleaseSubmission::automatic, ReleaseSubmission::manual}));
    const auto merge = SetupChoices::trigger(ReleaseTrigger::mainPush, "develop");
    EXPECT_EQ(merge.title, "Push to main");
    EXPECT_EQ(merge.command, "git push origin develop");
    const auto android = SetupChoices::submission(ReleaseSubmission::testFlight, ReleasePlatform::android);
    EXPECT_EQ(android.title, "TestFlight");
    EXPECT_EQ(android.subtitle, "Goes to TestFlight");
    EXPECT_TRUE(android.description.contains("internal testing track"));
    EXPECT_TRUE(SetupChoices::submission(ReleaseSubmission::manual, ReleasePlatform::ios).description.contains("Ready to Submit"));
    EXPECT_EQ(SetupChoices::confettiColors().size(), 10);
}

TEST(SetupCompleteOverlay, ChoicesFinishingAndFailure)
{
    SetupCompleteOverlay overlay("Shop", "main", ReleasePlatform::ios);
    overlay.resize(700, 1200);
    overlay.show();
    // The host's first frame: tag and manual chosen, Complete enabled.
    EXPECT_TRUE(overlay.triggerCards()[0]->isSelected());
    EXPECT_TRUE(overlay.submissionCards()[2]->isSelected());
    EXPECT_TRUE(overlay.completeButton()->isEnabled());
    EXPECT_EQ(overlay.confetti()->pieces().size(), 90);
    for (const ConfettiPiece &piece : overlay.confetti()->pieces())
        EXPECT_TRUE(SetupChoices::confettiColors().contains(piece.color));
    // The confetti falls between the backdrop and the card, never over the card's text.
    const QObjectList layers = overlay.children();
    EXPECT_LT(layers.indexOf(overlay.confetti()), layers.indexOf(overlay.findChild<QWidget *>("overlayScroll")));
    // Nor does it show through a choice: with and without the confetti, every card draws the same
    // pixels, while the picture around them changes.
    QImage backdrop(70, 120, QImage::Format_RGB32); // a window with colour everywhere
    for (int y = 0; y < backdrop.height(); ++y)
        for (int x = 0; x < backdrop.width(); ++x)
            backdrop.setPixelColor(x, y, QColor::fromHsv((x * 3 + y * 2) % 360, 120, 200));
    overlay.setBackdrop(backdrop);
    const auto confettiStaysBehind = [&overlay](const QList<QWidget *> &cards) {
        const QImage withConfetti = overlay.grab().toImage();
        overlay.confetti()->hide();
        const QImage without = overlay.grab().toImage();
        overlay.confetti()->show();
        EXPECT_NE(withConfetti, without);
        for (QWidget *card : cards) {
            // Inside the outline, leaving out the rounded corners.
            const QRect frame(card->mapTo(&overlay, QPoint(0, 0)), card->size());
            for (const QRect inside : {frame.adjusted(16, 3, -16, -3), frame.adjusted(3, 16, -3, -16)})
                EXPECT_TRUE(withConfetti.copy(inside) == without.copy(inside)) << card->objectName().toStdString();
        }
    };
    QList<QWidget *> cards;
    for (SetupOptionCard *card : overlay.triggerCards() + overlay.submissionCards())
        cards.append(card);
    confettiStaysBehind(cards);

    QSignalSpy triggers(&overlay, &SetupCompleteOverlay::triggerChosen);
    QSignalSpy completes(&overlay, &SetupCompleteOverlay::completeClicked);
    overlay.triggerCards()[1]->click();
    overlay.triggerCards()[0]->click(); // the chosen one again keeps it chosen
    ASSERT_EQ(triggers.size(), 2);
    EXPECT_EQ(triggers[0][0].value<std::optional<ReleaseTrigger>>(), ReleaseTrigger::mainPush);
    EXPECT_EQ(triggers[1][0].value<std::optional<ReleaseTrigger>>(), ReleaseTrigger::tag);

    overlay.setState(std::nullopt, ReleaseSubmission::manual, false, std::nullopt);
    EXPECT_FALSE(overlay.triggerCards()[0]->isSelected());
    EXPECT_FALSE(overlay.completeButton()->isEnabled());

    overlay.setState(ReleaseTrigger::tag, ReleaseSubmission::automatic, true, std::nullopt);
    EXPECT_FALSE(overlay.completeButton()->isEnabled());
    EXPECT_EQ(overlay.completeButton()->text(), "Finishing…");

    overlay.setState(ReleaseTrigger::tag, ReleaseSubmission::automatic, false, QString("Branch main is protected"));
    EXPECT_TRUE(overlay.completeButton()->isEnabled());
    EXPECT_EQ(overlay.completeButton()->text(), "Try again");
    auto *error = overlay.findChild<QLabel *>("errorText");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisibleTo(&overlay));
    EXPECT_EQ(error->text(), "Branch main is protected");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    confettiStaysBehind({overlay.findChild<QWidget *>("errorCard")});
    overlay.completeButton()->click();
    EXPECT_EQ(completes.size(), 1);
}

TEST(SetupCompleteOverlay, BackdropBlurSpreadsEveryChannel)
{
    QImage flat(40, 40, QImage::Format_ARGB32);
    flat.fill(QColor(10, 200, 30));
    // Everywhere, edges and corners too: the screen under the overlay never shows through.
    const QImage even = SetupCompleteOverlay::blurred(flat, 3);
    ASSERT_EQ(even.size(), flat.size());
    for (const QPoint at : {QPoint(20, 20), QPoint(0, 0), QPoint(39, 0), QPoint(0, 39), QPoint(39, 39), QPoint(0, 20)})
        EXPECT_EQ(even.pixelColor(at), QColor(10, 200, 30)) << at.x() << "," << at.y();
    QImage dot(41, 41, QImage::Format_ARGB32);
    dot.fill(Qt::black);
    dot.setPixelColor(20, 20, Qt::white);
    const QImage soft = SetupCompleteOverlay::blurred(dot, 3);
    EXPECT_LT(soft.pixelColor(20, 20).red(), 255);
    EXPECT_GT(soft.pixelColor(22, 20).red(), 0);
    EXPECT_EQ(soft.pixelColor(22, 20).red(), soft.pixelColor(22, 20).blue());
    EXPECT_EQ(soft.pixelColor(22, 20).alpha(), 255);
}

namespace {

class SetupScreenTest : public GitScreenTest
{ };

} // namespace

TEST_F(SetupScreenTest, CreatingAKeystoreOverOneTheFormHoldsAsksFirst)
{
    auto account = this->account("Work", "octocat");
    ReleaseTarget::Setup setup;
    setup.platform = ReleasePlatform::android;
    setup.githubAccountID = account->id();
    setup.repoName = "shop";
    auto target = ReleaseTarget::make(setup);
    context().insert(target);
    ReleaseKeystore {"T0xE", "old-store", "old-key", "old"}.save(target->id());

    int generated = 0;
    TargetSetupView::Services services;
    services.generateKeystore = [&](QString, QString) -> QCoro::Task<QByteArray> {
        ++generated;
        co_return QByteArray("NEW");
    };
    TargetSetupViewWidget widget(new TargetSetupView(context(), target, {}, services));
    widget.show();
    ASSERT_EQ(widget.model()->keystoreBase64(), "T0xE");

    QList<int> answers {0, 1};
    QList<Alert> asked;
    const auto previous = AlertPresenter::setHandler([&](QWidget *, const Alert &alert, AlertPresenter::Answer answer) {
        asked.append(alert);
        answer(answers.takeFirst());
    });
    auto *create = widget.findChild<QPushButton *>("createKeystore");
    ASSERT_TRUE(create);
    create->click(); // Keep it
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(widget.model()->keystoreBase64(), "T0xE");
    create->click(); // Replace
    AlertPresenter::setHandler(previous);
    ASSERT_TRUE(uitest::waitUntil([&] { return generated == 1 && !widget.model()->isCreatingKeystore(); }));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(widget.model()->keystoreBase64(), QString::fromLatin1(QByteArray("NEW").toBase64()));
}

TEST_F(SetupScreenTest, TheAndroidFormsRowsStandAtEvenSteps)
{
    auto account = this->account("Work", "octocat");
    ReleaseTarget::Setup setup;
    setup.platform = ReleasePlatform::android;
    setup.githubAccountID = account->id();
    setup.repoName = "shop";
    auto target = ReleaseTarget::make(setup);
    context().insert(target);
    const uitest::BrandLook look; // the program's style lays the kit's buttons out
    TargetSetupViewWidget widget(new TargetSetupView(context(), target, {}, {}));
    widget.resize(720, 1400);
    widget.show();
    // The buttons read their layout margins again once they have their room; the layout follows.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Each field's caption stands as far below the field before it as the others: the password
    // rows with their Generate buttons are no taller than a plain field.
    QWidget *section = widget.findChild<QWidget *>("androidSection");
    ASSERT_TRUE(section);
    const auto fieldTop = [&](const char *name) { return widget.findChild<QWidget *>(name)->mapTo(section, QPoint(0, 0)).y(); };
    const auto fieldBottom = [&](const char *name) {
        auto *field = widget.findChild<QWidget *>(name);
        return field->mapTo(section, QPoint(0, field->height())).y();
    };
    const int step = fieldTop("gradleModule") - fieldBottom("packageName");
    EXPECT_EQ(fieldTop("storePassword") - fieldBottom("keyAlias"), step);
    EXPECT_EQ(fieldTop("keyPassword") - fieldBottom("storePassword"), step);
    auto *generate = widget.findChild<QWidget *>("storePasswordGenerate");
    ASSERT_TRUE(generate);
    auto *field = widget.findChild<QWidget *>("storePassword");
    const QRect capsule = generate->rect().marginsRemoved(BrandSecondaryButtonStyle::margins());
    EXPECT_NEAR(generate->mapTo(section, capsule.center()).y(), field->mapTo(section, field->rect().center()).y(), 1)
        << "the button's capsule stands level with its field";
}
