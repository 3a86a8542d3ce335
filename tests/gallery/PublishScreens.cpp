// The publish run's screens: the upload board and the review of changed screenshots.

#include "tests/gallery/Gallery.h"

#include "app/publish/ScreenReview.h"
#include "app/publish/UploadBoard.h"
#include "app/ui/publish/ScreenReviewView.h"
#include "app/ui/publish/UploadBoardView.h"

#include <QImage>
#include <QPainter>

namespace {

// Each call after addRow names its row again by store and job, so the pair must match the one the
// row was added with. The rows are left at different stages on purpose: one finished, one part
// way, one finished with a failed cell and one untouched.
std::shared_ptr<UploadBoard> sampleBoard()
{
    using Job = UploadBoard::Job;
    using Store = UploadBoard::Store;
    auto board = std::make_shared<UploadBoard>();
    board->addRow(Store::apple, Job::listing(), {{"en-US", 1}, {"de-DE", 1}, {"fr-FR", 1}});
    board->finishRow(Store::apple, Job::listing(), {});
    board->addRow(Store::apple, Job::screenshots(TargetPlatform::ios), {{"en-US", 5}, {"de-DE", 5}, {"fr-FR", 5}, {"ja", 5}});
    board->setCellState(Store::apple, Job::screenshots(TargetPlatform::ios), "en-US", std::nullopt);
    // One done call per picture announced in addRow: en-US gets 5 for its 5, de-DE gets 2 of 5
    // below, and fr-FR and ja get none, so one row holds a full, a partial and two waiting
    // locales.
    for (int i = 0; i < 5; ++i)
        board->setCellState(Store::apple, Job::screenshots(TargetPlatform::ios), "en-US", UploadMark::done());
    board->setCellState(Store::apple, Job::screenshots(TargetPlatform::ios), "de-DE", UploadMark::done());
    board->setCellState(Store::apple, Job::screenshots(TargetPlatform::ios), "de-DE", UploadMark::done());
    board->addRow(Store::google, Job::featureGraphic(), {{"en-US", 1}, {"de-DE", 1}});
    // The failure is put on the cell itself, because the finishRow call for this row passes an
    // empty failure list and would not name de-DE.
    board->setCellState(Store::google, Job::featureGraphic(), "de-DE",
        UploadMark::failed("The image must be 1024 × 500 pixels."));
    board->finishRow(Store::google, Job::featureGraphic(), {});
    board->addRow(Store::google, Job::screenshots(TargetPlatform::androidTablet), {{"en-US", 6}, {"de-DE", 6}});
    return board;
}

QImage screenPicture(QColor colour, const QString &text)
{
    QImage image(177, 384, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    // The text box is 157 wide and runs from y 20 to 184 (384 - 20 - 200 = 164 high); longer
    // captions wrap inside it.
    painter.drawText(image.rect().adjusted(10, 20, -10, -200), Qt::AlignCenter | Qt::TextWordWrap, text);
    // The panel is centred, with 40 pixels on either side of its 97. It starts at y 140, inside
    // the text box, so it is drawn last and kept translucent to let a low line of text show
    // through.
    painter.fillRect(QRect(40, 140, 97, 210), QColor(255, 255, 255, 60));
    return image;
}

// One switch gives both review pages. With changed set there are three groups: one with a same, a
// changed and a new screen, one unchanged, and one that failed. Without it there are two groups
// and every screen is the same.
std::shared_ptr<ScreenReview> sampleReview(bool changed)
{
    using Screen = ScreenReview::Screen;
    ScreenReview::Group apple;
    apple.store = PublishStore::asc;
    apple.platform = TargetPlatform::ios;
    apple.locale = LocaleCode("en-US");
    const QImage a = screenPicture(QColor(90, 60, 200), "Plan your week");
    const QImage b = screenPicture(QColor(40, 120, 200), "Share lists");
    const QImage bOld = screenPicture(QColor(40, 90, 150), "Share");
    const QImage c = screenPicture(QColor(200, 80, 120), "Widgets");
    // The last value is the picture to compare with. A changed screen gets the older drawing, a
    // new one gets nullopt because nothing came before it, and an unchanged one gets its own
    // picture. The explicit std::optional(c) gives the conditional a common type with
    // std::nullopt.
    apple.screens = {Screen {0, ScreenChange::same, false, a, a},
        Screen {1, changed ? ScreenChange::changed : ScreenChange::same, changed, b, changed ? bOld : b},
        Screen {2, changed ? ScreenChange::new_ : ScreenChange::same, changed, c, changed ? std::nullopt : std::optional(c)}};
    apple.shelves = {ScreenReview::Shelf {"APP_IPHONE_67", {}, {}}};
    // The shelf repeats the change of each screen in screen order, so the two lists agree; for the
    // changed sample that is same, changed, new_.
    for (const auto &screen : apple.screens)
        apple.shelves[0].changes.append(screen.change);
    ScreenReview::Group play;
    play.store = PublishStore::play;
    play.platform = TargetPlatform::android;
    play.locale = LocaleCode("de-DE");
    play.screens = {Screen {0, ScreenChange::same, false, a, a}, Screen {1, ScreenChange::same, false, b, b}};
    QList<ScreenReview::Group> groups {apple, play};
    if (changed) {
        // A copy, so the locale and problem set here leave the de-DE group alone. It still carries
        // that group's two screens beside its problem text.
        ScreenReview::Group failed = play;
        failed.locale = LocaleCode("fr-FR");
        failed.problem = "Google Play didn't answer in time.";
        groups.append(failed);
    }
    return std::make_shared<ScreenReview>(groups);
}

} // namespace

BREVANO_GALLERY_SCREEN(publishBoard, {"publish.board", {560, 720}, [](gallery::Context &) {
    return gallery::onBackground(new UploadBoardView(sampleBoard()));
}});

// Both callbacks are empty, so the page can be shown without starting or cancelling a run.
BREVANO_GALLERY_SCREEN(publishReview, {"publish.review", {760, 860}, [](gallery::Context &) {
    return gallery::onBackground(new ScreenReviewView(sampleReview(true), [] {}, [] {}), 0);
}});

BREVANO_GALLERY_SCREEN(publishReviewAllClear, {"publish.review.allClear", {760, 560}, [](gallery::Context &) {
    return gallery::onBackground(new ScreenReviewView(sampleReview(false), [] {}, [] {}), 0);
}});
