/*
 * Manages the project's two store icons: the logo, which is also the App Store icon, and the Play
 * Store icon made from that logo or from a picture of its own. Each card pairs a model, which
 * writes files through a background job, with a widget that redraws itself from the model on
 * changed(). The cards meet in the project: a new logo updates its path and its updated time, and
 * the Play card listens for that and remakes an icon that came from the logo. File work ends back
 * on the card, which may be gone by then, so the coroutines check for it.
 */
#include "app/ui/listing/IconCards.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/CapsuleLayout.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/listing/PictureWell.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>

namespace {

// Violet marks a well that holds a picture or is about to receive one; an empty well gets a faint
// grey line.
QColor wellOutline(bool strong)
{
    return strong ? BrandPalette::brandViolet : BrandPalette::withOpacity(Qt::gray, 0.3);
}

// Shows a card's error line and, when its text is new, scrolls it into view: the line sits under
// the card's note, which on a short window can be below the fold while the user looks at the
// button they pressed.
void showError(QWidget *line, QLabel *text, const std::optional<QString> &error)
{
    const QString shown = error.value_or(QString());
    // Must be worked out before the line and text are set below, or the error would be compared
    // with itself. The same message on a line already visible is not new, so later syncs don't
    // scroll the page again.
    const bool fresh = error && (!line->isVisible() || text->text() != shown);
    line->setVisible(error.has_value());
    text->setText(shown);
    if (!fresh)
        return;
    QPointer<QWidget> guard(line);
    // The line has only just been shown and has no settled place yet. Waiting for the next turn of
    // the event loop lets the layout run first, and with the line as context the timer does
    // nothing once the line is deleted.
    QTimer::singleShot(0, line, [guard] {
        if (!guard || !guard->isVisible())
            return;
        // Climbs to the nearest enclosing scroll area and stops there. Without one the loop runs
        // out and nothing moves.
        for (QWidget *up = guard->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(guard, 0, 24);
                return;
            }
        }
    });
}

} // namespace

AppStoreIconCard::AppStoreIconCard(std::shared_ptr<Project> project, QString projectFolder,
    std::function<void(const std::shared_ptr<Project> &)> scheduleVault, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_folder(std::move(projectFolder))
    , m_scheduleVault(std::move(scheduleVault))
{
}

std::optional<QString> AppStoreIconCard::logoFile() const
{
    return ScreenshotImport::projectIconURL(*m_project, m_folder);
}

std::optional<QSize> AppStoreIconCard::pixelSize() const
{
    const auto file = logoFile();
    return file ? CreativeAssetStore::pixelSize(*file) : std::nullopt;
}

bool AppStoreIconCard::isReady() const
{
    const auto size = pixelSize();
    // Both sides must match exactly: 1024×1000 is not ready.
    return size && size->width() == 1024 && size->height() == 1024;
}

// The texts are tried in order: no size, then ready, then the size found. A 512×512 logo gives
// "This one is 512×512. Choose a 1024×1024 picture to replace it."
QString AppStoreIconCard::statusText() const
{
    const auto size = pixelSize();
    if (!size)
        return QStringLiteral("No icon yet. Drop one here or choose a picture.");
    if (isReady())
        return QStringLiteral("1024×1024, ready");
    return QStringLiteral("This one is %1×%2. Choose a 1024×1024 picture to replace it.").arg(size->width()).arg(size->height());
}

QCoro::Task<void> AppStoreIconCard::setLogo(QString picture)
{
    QPointer self(this);
    const QString folder = m_folder;
    // The media layer writes the file off the main thread into a stand-in project; the real
    // project takes the stored path back here, on the main thread.
    auto stored = std::make_shared<QString>();
    // The result string is shared between the job and this coroutine, so it lives as long as
    // either needs it. It is read only after the job has ended, so the two threads never use it at
    // once.
    auto write = MediaFileJob::run([picture, folder, stored] {
        auto standIn = Project::make(QString(), {}, {}, LocaleCode(), QString());
        ScreenshotImport::setProjectIcon(picture, *standIn, folder);
        *stored = standIn->iconRelativePath().value_or(QString());
    });
    const std::optional<QString> failure = co_await std::move(write);
    // All steps below use the card's members, so a card deleted during the write ends the
    // coroutine here.
    if (!self)
        co_return;
    if (!failure) {
        // The path goes in before the updated time. The Play card reacts to the updated time by
        // looking up the logo through the project, and would otherwise still find the old one.
        self->m_project->setIconRelativePath(*stored);
        self->m_project->setUpdatedAt(QDateTime::currentDateTimeUtc());
        if (self->m_scheduleVault)
            self->m_scheduleVault(self->m_project);
    }
    // The outcome is recorded before the signal because sync() reads the error and the refresh
    // token while handling it.
    self->m_files.finish(failure);
    Q_EMIT self->changed();
}

void AppStoreIconCard::removeLogo()
{
    // Runs directly on the calling thread, unlike setLogo(), so the file lookup made by the
    // signal's listeners already sees the result.
    ScreenshotImport::removeProjectIcon(*m_project, m_folder);
    ++m_files.refreshToken;
    Q_EMIT changed();
}

PlayIconCard::PlayIconCard(std::shared_ptr<Project> project, QString projectFolder,
    std::function<void(const std::shared_ptr<Project> &)> scheduleVault, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_folder(std::move(projectFolder))
    , m_scheduleVault(std::move(scheduleVault))
{
}

void PlayIconCard::scheduleVault()
{
    // May be empty, and then changes are simply not announced.
    if (m_scheduleVault)
        m_scheduleVault(m_project);
}

std::optional<QString> PlayIconCard::iconFile() const
{
    // Found by the folder alone: there is one Play icon per project, not one per language.
    return PlayIconStore::iconURL(m_folder);
}

bool PlayIconCard::isFromLogo() const
{
    // Asked of the folder, not remembered in the card, so a newly opened card knows where an
    // existing icon came from.
    return PlayIconStore::isFromLogo(m_folder);
}

std::optional<QString> PlayIconCard::logoFile() const
{
    return ScreenshotImport::projectIconURL(*m_project, m_folder);
}

// The one write path behind useLogo(), useCustomPicture() and keepInStepWithLogo(). They differ in
// the picture and in the flag, which picks the store call and so must be true just for the
// project's own logo.
QCoro::Task<void> PlayIconCard::makeIcon(QString picture, bool fromLogo)
{
    QPointer self(this);
    const QString folder = m_folder;
    auto write = MediaFileJob::run([picture, folder, fromLogo] {
        if (fromLogo)
            PlayIconStore::importFromLogo(picture, folder);
        else
            PlayIconStore::importIcon(picture, folder);
    });
    const std::optional<QString> failure = co_await std::move(write);
    if (!self)
        co_return;
    // The upload is asked for after a successful write only; the error and the signal follow in
    // either case.
    if (!failure)
        self->scheduleVault();
    self->m_files.finish(failure);
    Q_EMIT self->changed();
}

QCoro::Task<void> PlayIconCard::useLogo()
{
    const auto logo = logoFile();
    // Without a logo this ends silently, with no error and no signal. The chip is disabled then
    // anyway.
    if (!logo)
        co_return;
    // Nothing may follow this that uses a member: the card can be deleted while the write is
    // awaited.
    co_await makeIcon(*logo, true);
}

QCoro::Task<void> PlayIconCard::useCustomPicture(QString picture)
{
    co_await makeIcon(std::move(picture), false);
}

void PlayIconCard::remove()
{
    PlayIconStore::remove(m_folder);
    scheduleVault();
    // A changed token gives the well a new key even where the path would be the same.
    ++m_files.refreshToken;
    Q_EMIT changed();
}

// Remakes the Play icon when the logo is newer. It does nothing unless both files exist and the
// icon came from the logo, so a custom picture is never replaced.
QCoro::Task<void> PlayIconCard::keepInStepWithLogo()
{
    const auto icon = iconFile();
    const auto logo = logoFile();
    if (!icon || !logo || !isFromLogo())
        co_return;
    const QDateTime iconTime = QFileInfo(*icon).lastModified();
    const QDateTime logoTime = QFileInfo(*logo).lastModified();
    // With an icon from 10:00, a logo from 10:05 leads to a new icon, while one from 10:00 or 9:55
    // doesn't. Once the icon is the newer file, further calls stop here, so it can be called on
    // each show and each project update.
    if (!iconTime.isValid() || !logoTime.isValid() || logoTime <= iconTime)
        co_return;
    co_await makeIcon(*logo, true);
}

IconSourceChip::IconSourceChip(const QString &title, const QString &systemImage, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(systemImage)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TextStyles::font(TextStyle::callout));
}

void IconSourceChip::setSelected(bool selected)
{
    // An unchanged state returns early, as sync() calls this on each refresh and would otherwise
    // lay out and repaint for nothing.
    if (selected == m_selected)
        return;
    m_selected = selected;
    setFont(TextStyles::font(TextStyle::callout, selected ? std::optional(QFont::DemiBold) : std::nullopt));
    updateGeometry();
    update();
}

QSize IconSourceChip::sizeHint() const
{
    // Measured in the bolder, selected font whatever the state, so the chip keeps its width when
    // selected and its neighbours don't move.
    const QFontMetricsF metrics(TextStyles::font(TextStyle::callout, QFont::DemiBold));
    // pixelSize() is -1 for a font set in points, and the symbol then falls back to 16. A font of
    // 13 pixels gives a symbol of 15.
    const int side = font().pixelSize() > 0 ? font().pixelSize() + 2 : 16;
    // The width is text, symbol, a gap of 6, 12 of padding at each end and 1 spare. A text 80.2
    // wide with a symbol of 15 gives 81 + 15 + 6 + 24 + 1 = 127.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + side + 6 + 24 + 1, int(std::ceil(metrics.height())) + 14};
}

// QAbstractButton leaves all drawing to its subclass, so the capsule, symbol and text are painted
// here.
void IconSourceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards on each side, so the outline 1 wide falls on whole pixels and isn't cut
    // off at the edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = ContinuousCorners::capsule(capsule);
    painter.fillPath(shape, m_selected ? BrandPalette::brandViolet : BrandPalette::withOpacity(Qt::white, 0.06));
    painter.setPen(QPen(m_selected ? BrandPalette::brandViolet : BrandPalette::glassStroke, 1));
    painter.drawPath(shape);
    // A selected chip keeps white ink even when disabled; the fading applies to an unselected one.
    const QColor ink = m_selected ? QColor(Qt::white)
                                  : BrandPalette::withOpacity(BrandPalette::textPrimary, isEnabled() ? 0.85 : 0.4);
    // The same rule as in sizeHint(). Change the two together, or the text no longer fits the room
    // reserved for it.
    const int side = font().pixelSize() > 0 ? font().pixelSize() + 2 : 16;
    const QRectF glyph(12, (height() - side) / 2.0, side, side);
    SymbolCatalog::paint(painter, m_selected ? QStringLiteral("checkmark.circle.fill") : m_symbol, glyph, ink);
    painter.setPen(ink);
    painter.setFont(font());
    // QRectF::right() is the true right edge. With a symbol of 15 it is 12 + 15 = 27, so the text
    // starts at 33, and in a chip 127 wide it has 94 left: its own 81, the padding and the spare
    // pixel.
    painter.drawText(QRectF(glyph.right() + 6, 0, width() - glyph.right() - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
        text());
}

namespace {

// The layouts a card goes on filling after buildCard(). The pointers own nothing; the layouts
// belong to the card once they are attached to it.
struct CardFrame
{
    QVBoxLayout *column;
    QVBoxLayout *status;
    QHBoxLayout *buttons;
};

CardFrame buildCard(QWidget *card, const QString &caption, PictureWell *well)
{
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(KitLabels::make(caption, TextStyle::caption, BrandPalette::textSecondary, std::nullopt, card));
    auto *main = new QHBoxLayout;
    main->setSpacing(14);
    main->addWidget(well, 0, Qt::AlignTop);
    auto *status = new QVBoxLayout;
    status->setSpacing(8);
    // Returned without a parent. The caller has to add it to the status column, after whatever
    // rows should stand above it.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    main->addLayout(status, 1);
    column->addLayout(main);
    return {column, status, buttons};
}

// The status column keeps its rows together at the top, beside the well, however tall the well;
// its buttons line up with the status text by their capsules.
void finishStatus(const CardFrame &frame, std::initializer_list<KitButton *> buttons)
{
    for (KitButton *button : buttons)
        CapsuleLayout::byCapsule(button);
    // The stretch takes up the height left over beside the well. It has to come last, as a row
    // added later would land below it, at the bottom.
    frame.status->addStretch(1);
}

} // namespace

AppStoreIconCardWidget::AppStoreIconCardWidget(AppStoreIconCard *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("appStoreIconCard"));
    // Without this Qt delivers none of the drag and drop events handled below.
    setAcceptDrops(true);
    // The widget now owns the model, which is deleted with it.
    model->setParent(this);
    m_well = new PictureWell(QSize(98, 98), 20, QStringLiteral("app.dashed"), QStringLiteral("1024×1024"), this);
    m_well->setCursor(Qt::PointingHandCursor);
    const CardFrame frame = buildCard(this, QStringLiteral("App Store · 1024×1024 · all languages"), m_well);
    m_status = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_status->setObjectName(QStringLiteral("iconStatus"));
    // A ready icon's status carries the green seal before its text.
    m_readyMark = new SymbolIcon(QStringLiteral("checkmark.seal.fill"), BrandPalette::systemGreen,
        TextStyles::spec(TextStyle::caption).pixelSize + 2, this);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusRow->addWidget(m_readyMark, 0, Qt::AlignTop);
    statusRow->addWidget(m_status, 1);
    frame.status->addLayout(statusRow);
    m_choose = new BrandSecondaryButton(QStringLiteral("Choose…"), false, this);
    m_choose->setObjectName(QStringLiteral("chooseLogo"));
    frame.buttons->addWidget(m_choose);
    m_remove = ListingCardParts::removeButton(this);
    m_remove->setObjectName(QStringLiteral("removeLogo"));
    frame.buttons->addWidget(m_remove);
    frame.buttons->addStretch(1);
    frame.status->addLayout(frame.buttons);
    finishStatus(frame, {m_choose, m_remove});
    frame.column->addWidget(KitLabels::wrapping(
        QStringLiteral("Your logo everywhere in this app: on marketing screens, for AI, and for the Play Store icon. The App "
                       "Store icon itself ships inside your app build, so update it in Xcode too. Any picture is cropped to "
                       "a square and resized to 1024×1024."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this));
    m_error = ListingCardParts::warningLine(QString(), BrandPalette::systemRed, this);
    // Looked up by object name inside the warning line; showError() writes to it without a test,
    // so it has to be there.
    m_errorText = m_error->findChild<QLabel *>(QStringLiteral("warningText"));
    frame.column->addWidget(m_error);

    QPointer owned(m_model);
    // The guarded pointer drops a pick that comes after the model is gone. The empty handler is
    // enough, as setLogo() reports its end through changed().
    m_importer = new ImageImporter(this, false, [owned](const QList<QUrl> &urls) {
        if (owned && !urls.isEmpty())
            QCoro::connect(owned->setLogo(urls.first().toLocalFile()), owned.data(), [] {});
    });
    connect(m_choose, &QPushButton::clicked, m_importer, &ImageImporter::request);
    // A click on the picture opens the same chooser as the button.
    connect(m_well, &PictureWell::clicked, m_importer, &ImageImporter::request);
    connect(m_remove, &QPushButton::clicked, m_model, &AppStoreIconCard::removeLogo);
    connect(model, &AppStoreIconCard::changed, this, &AppStoreIconCardWidget::sync);
    sync();
}

void AppStoreIconCardWidget::sync()
{
    const auto logo = m_model->logoFile();
    m_well->setPicture(logo, PictureWell::key(m_model->refreshToken(), logo));
    // A drag over the card borrows the look of a filled well, so an empty card shows that it will
    // take the drop.
    m_well->setOutline(wellOutline(logo || m_dropTargeted), logo || m_dropTargeted ? 2 : 1);
    m_status->setText(m_model->statusText());
    const bool sized = m_model->pixelSize().has_value();
    // Grey without a size, green at 1024×1024, orange at another size such as 800×600.
    KitLabels::setColor(m_status, !sized ? BrandPalette::textSecondary
                                         : (m_model->isReady() ? BrandPalette::systemGreen : BrandPalette::systemOrange));
    m_readyMark->setVisible(m_model->isReady());
    m_choose->setText(logo ? QStringLiteral("Replace…") : QStringLiteral("Choose…"));
    m_remove->setVisible(logo.has_value());
    showError(m_error, m_errorText, m_model->lastError());
}

void AppStoreIconCardWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Any dragged URL is accepted here without a look at its type; a file that can't be used shows
    // up later as an error from setLogo(). Accepting is also what makes Qt send the later leave or
    // drop.
    if (event->mimeData()->hasUrls()) {
        m_dropTargeted = true;
        event->acceptProposedAction();
        sync();
    }
}

void AppStoreIconCardWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dropTargeted = false;
    sync();
    QWidget::dragLeaveEvent(event);
}

void AppStoreIconCardWidget::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight is switched off here, before either
    // way out.
    m_dropTargeted = false;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        sync();
        return;
    }
    event->acceptProposedAction();
    // Just the first of several dropped files is used. The call returns as soon as the write is
    // awaited, and the new picture appears with changed().
    QCoro::connect(m_model->setLogo(urls.first().toLocalFile()), m_model, [] {});
    // Takes the drag highlight away now, while the logo may still be on its way.
    sync();
}

PlayIconCardWidget::PlayIconCardWidget(PlayIconCard *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("playIconCard"));
    model->setParent(this);
    m_well = new PictureWell(QSize(98, 98), 20, QStringLiteral("app.dashed"), QStringLiteral("512×512"), this);
    const CardFrame frame = buildCard(this, QStringLiteral("Play Store · 512×512 · all languages"), m_well);
    m_status = KitLabels::wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_status->setObjectName(QStringLiteral("iconStatus"));
    frame.status->addWidget(m_status);
    // Clicking a chip doesn't select it. The click starts the work, and sync() marks the chip that
    // matches the icon then in the folder, so a cancelled choice or a failed write leaves the
    // marks as they were.
    m_logoChip = new IconSourceChip(QStringLiteral("Project Logo"), QStringLiteral("app.badge"), this);
    m_logoChip->setObjectName(QStringLiteral("logoChip"));
    m_customChip = new IconSourceChip(QStringLiteral("Custom Picture"), QStringLiteral("photo"), this);
    m_customChip->setObjectName(QStringLiteral("customChip"));
    m_customChip->setToolTip(QStringLiteral("Choose any picture. It's cropped to a square and resized to 512×512."));
    frame.buttons->addWidget(m_logoChip);
    frame.buttons->addWidget(m_customChip);
    frame.buttons->addStretch(1);
    frame.status->addLayout(frame.buttons);
    auto *removeRow = new QHBoxLayout;
    m_remove = ListingCardParts::removeButton(this);
    m_remove->setObjectName(QStringLiteral("removePlayIcon"));
    removeRow->addWidget(m_remove);
    removeRow->addStretch(1);
    frame.status->addLayout(removeRow);
    // The chips are left out because they are not KitButtons; they are painted over their full
    // width.
    finishStatus(frame, {m_remove});
    frame.column->addWidget(KitLabels::wrapping(QStringLiteral("Required by the Play Store. Shown on your listing and in "
                                                               "search. Any picture you choose is cropped to a square and "
                                                               "resized to 512×512."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this));
    m_error = ListingCardParts::warningLine(QString(), BrandPalette::systemRed, this);
    m_errorText = m_error->findChild<QLabel *>(QStringLiteral("warningText"));
    frame.column->addWidget(m_error);

    QPointer owned(m_model);
    m_importer = new ImageImporter(this, false, [owned](const QList<QUrl> &urls) {
        if (owned && !urls.isEmpty())
            QCoro::connect(owned->useCustomPicture(urls.first().toLocalFile()), owned.data(), [] {});
    });
    connect(m_customChip, &QAbstractButton::clicked, m_importer, &ImageImporter::request);
    // Takes the guarded pointer, as the importer's callback does, and leaves it to useLogo() to
    // handle a missing logo.
    connect(m_logoChip, &QAbstractButton::clicked, this, [owned] {
        if (owned)
            QCoro::connect(owned->useLogo(), owned.data(), [] {});
    });
    connect(m_remove, &QPushButton::clicked, m_model, &PlayIconCard::remove);
    connect(model, &PlayIconCard::changed, this, &PlayIconCardWidget::sync);
    // A logo-made icon follows the logo whenever the project changes while the card is shown.
    connect(model->project().get(), &PersistentObject::changed, this, [this](const QString &property) {
        // Just the updated time triggers a remake, and a hidden card skips it because showEvent()
        // catches up. Other properties still lead to sync(), since the logo chip depends on the
        // project having a logo.
        if (property == QLatin1String("updatedAt") && isVisible())
            QCoro::connect(m_model->keepInStepWithLogo(), m_model, [] {});
        sync();
    });
    sync();
}

void PlayIconCardWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Covers logo changes made while the card was hidden or not yet built.
    QCoro::connect(m_model->keepInStepWithLogo(), m_model, [] {});
}

void PlayIconCardWidget::sync()
{
    const auto icon = m_model->iconFile();
    // Without an icon the source isn't asked for, and neither chip is selected. With one, exactly
    // one chip is: the logo's or the custom picture's.
    const bool fromLogo = icon && m_model->isFromLogo();
    const bool hasLogo = m_model->logoFile().has_value();
    m_well->setPicture(icon, PictureWell::key(m_model->refreshToken(), icon));
    m_well->setOutline(wellOutline(icon.has_value()), icon ? 2 : 1);
    m_status->setText(icon ? QStringLiteral("Ready to upload. Using:") : QStringLiteral("Pick where the icon comes from."));
    m_logoChip->setSelected(fromLogo);
    // Depends on the logo, not on the icon: an icon made earlier stays in use and its chip
    // selected even after the logo is removed.
    m_logoChip->setEnabled(hasLogo);
    m_logoChip->setToolTip(hasLogo ? QStringLiteral("Use the project logo as the app icon, resized to 512×512.")
                                   : QStringLiteral("Add a project logo in the project header first."));
    m_customChip->setSelected(icon && !fromLogo);
    m_remove->setVisible(icon.has_value());
    showError(m_error, m_errorText, m_model->lastError());
}
