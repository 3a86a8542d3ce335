/*
 * Looks after one language's feature graphic in the project folder and shows it as a card with its
 * size, a warning and buttons. The model keeps no path or size: it looks the file up at each call,
 * so what is shown follows the disk. Choosing, generating and removing all end in changed(), on
 * which the widget reads everything again in sync(). The refresh token tells the picture well that
 * a file may have new content under the same path.
 */
#include "app/ui/listing/FeatureGraphicCard.h"

#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/publish/ScreenshotImport.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/FileImporters.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/listing/ListingCardParts.h"
#include "app/ui/parts/LocalizedFieldRow.h"
#include "app/ui/listing/PictureWell.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

FeatureGraphicCard::FeatureGraphicCard(std::shared_ptr<Project> project, LocaleCode locale, QString projectFolder,
    std::function<void(const std::shared_ptr<Project> &)> scheduleVault, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_locale(std::move(locale))
    , m_folder(std::move(projectFolder))
    , m_scheduleVault(std::move(scheduleVault))
{
}

void FeatureGraphicCard::scheduleVault()
{
    // The callback is optional and empty by default; calling an empty std::function would throw.
    if (m_scheduleVault)
        m_scheduleVault(m_project);
}

std::optional<QString> FeatureGraphicCard::graphicFile() const
{
    return ScreenshotImport::featureGraphicURL(m_folder, m_locale);
}

std::optional<QSize> FeatureGraphicCard::pixelSize() const
{
    const auto file = graphicFile();
    // There is no size both when there is no file and when the store can't give one, so callers
    // need a single test.
    return file ? CreativeAssetStore::pixelSize(*file) : std::nullopt;
}

bool FeatureGraphicCard::sizeMismatch() const
{
    const auto size = pixelSize();
    // A missing size is no mismatch. 1024×512 gives true, 1024×500 and no image both give false.
    return size && (size->width() != 1024 || size->height() != 500);
}

QString FeatureGraphicCard::sizeText() const
{
    const auto size = pixelSize();
    return size ? QStringLiteral("%1×%2 px").arg(size->width()).arg(size->height()) : QString();
}

// The path is taken by value because a coroutine's reference parameter may dangle once it is
// suspended. A failure comes back as text, not as an exception for the caller to catch.
QCoro::Task<void> FeatureGraphicCard::importPicture(QString file)
{
    QPointer self(this);
    // The job runs on another thread and gets its own copies, so it touches no member of a card
    // that may be deleted meanwhile.
    const QString folder = m_folder;
    const LocaleCode locale = m_locale;
    auto copy = MediaFileJob::run([file, folder, locale] { ScreenshotImport::importFeatureGraphic(file, folder, locale); });
    const std::optional<QString> failure = co_await std::move(copy);
    // The card can go while the copy runs. From here on members are reached through the guarded
    // pointer, never through this.
    if (!self)
        co_return;
    // A failed import asks for no upload, but finish() and changed() still run so that the widget
    // shows the error.
    if (!failure)
        self->scheduleVault();
    self->m_files.finish(failure);
    Q_EMIT self->changed();
}

void FeatureGraphicCard::remove()
{
    ScreenshotImport::removeFeatureGraphic(m_folder, m_locale);
    scheduleVault();
    // The token goes up before changed(), as sync() reads it while handling that signal.
    ++m_files.refreshToken;
    Q_EMIT changed();
}

// The generator has already written the file when this runs, so what is left is the upload
// request, a new token and the signal.
void FeatureGraphicCard::generated()
{
    scheduleVault();
    ++m_files.refreshToken;
    Q_EMIT changed();
}

FeatureGraphicCardWidget::FeatureGraphicCardWidget(
    FeatureGraphicCard *model, FeatureGraphicGeneratorOpener generator, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_generator(std::move(generator))
{
    setObjectName(QStringLiteral("featureGraphicCard"));
    // The widget takes the model over and deletes it with itself, so the caller must not delete it
    // or expect it to outlive the card.
    model->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(KitLabels::make(QStringLiteral("Play Store · 1024×500 · per locale"), TextStyle::caption,
        BrandPalette::textSecondary, std::nullopt, this));
    header->addStretch(1);
    const LocaleCode &locale = model->locale();
    header->addWidget(KitLabels::make(LocaleCode::flag(locale) + QLatin1Char(' ') + LocalizedFieldRow::languageName(locale),
        TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this));
    column->addLayout(header);

    auto *main = new QHBoxLayout;
    main->setSpacing(12);
    m_well = new PictureWell(QSize(200, 98), 6, QStringLiteral("rectangle.fill.on.rectangle.fill"),
        QStringLiteral("1024×500"), this);
    main->addWidget(m_well, 0, Qt::AlignTop);
    auto *status = new QVBoxLayout;
    status->setSpacing(6);
    m_size = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_size->setObjectName(QStringLiteral("sizeText"));
    status->addWidget(m_size);
    m_mismatch = ListingCardParts::warningLine(QStringLiteral("Doesn't match Google's required 1024×500."),
        BrandPalette::systemOrange, this);
    status->addWidget(m_mismatch);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_choose = new BrandSecondaryButton(QStringLiteral("Choose"), false, this);
    m_choose->setObjectName(QStringLiteral("chooseGraphic"));
    buttons->addWidget(m_choose);
    m_generate = new BrandSecondaryButton(QStringLiteral("Generate"), false, this);
    m_generate->setObjectName(QStringLiteral("generateGraphic"));
    m_generate->setSymbol(QStringLiteral("paintpalette"));
    m_generate->setToolTip(QStringLiteral("Generate a feature graphic from your app icon on a color or gradient background."));
    // Without an opener the button stays in the layout but hidden.
    m_generate->setVisible(bool(m_generator));
    buttons->addWidget(m_generate);
    m_remove = ListingCardParts::removeButton(this);
    m_remove->setObjectName(QStringLiteral("removeGraphic"));
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    status->addLayout(buttons);
    main->addLayout(status, 1);
    column->addLayout(main);
    column->addWidget(KitLabels::wrapping(QStringLiteral("Required by Google Play. Shows above your app's title in search "
                                                         "results and the Play Store entry. PNG or JPEG, no transparency."),
        TextStyle::caption2, BrandPalette::textTertiary, std::nullopt, this));
    m_error = ListingCardParts::warningLine(QString(), BrandPalette::systemRed, this);
    // sync() writes the error into this label, so the line must contain a QLabel of that name.
    // Renaming the line itself below doesn't affect the lookup.
    m_errorText = m_error->findChild<QLabel *>(QStringLiteral("warningText"));
    m_error->setObjectName(QStringLiteral("lastError"));
    column->addWidget(m_error);

    QPointer owned(m_model);
    // The importer's callback holds a guarded pointer, so a pick that arrives after the model is
    // gone is dropped. Just the first picture counts, and the task's end needs no handler because
    // the model reports through changed().
    m_importer = new ImageImporter(this, false, [owned](const QList<QUrl> &urls) {
        if (owned && !urls.isEmpty())
            QCoro::connect(owned->importPicture(urls.first().toLocalFile()), owned.data(), [] {});
    });
    connect(m_choose, &QPushButton::clicked, this, &FeatureGraphicCardWidget::choose);
    connect(m_remove, &QPushButton::clicked, m_model, &FeatureGraphicCard::remove);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (!m_generator)
            return;
        // The generator calls back at a time of its own, perhaps after this card has closed, hence
        // another guarded pointer.
        QPointer model(m_model);
        m_generator(this, m_model->project(), m_model->locale(), [model] {
            if (model)
                model->generated();
        });
    });
    connect(model, &FeatureGraphicCard::changed, this, &FeatureGraphicCardWidget::sync);
    // No signal has been emitted yet, so the first fill is made by hand.
    sync();
}

void FeatureGraphicCardWidget::choose()
{
    m_importer->request();
}

// Derives the whole card from the model's present state and can run at any time. A 1200×500
// picture gets an orange outline 2 wide, orange size text "1200×500 px" and the warning line; a
// 1024×500 one gets a thin grey outline and no warning.
void FeatureGraphicCardWidget::sync()
{
    const auto file = m_model->graphicFile();
    const bool mismatch = m_model->sizeMismatch();
    m_well->setPicture(file, PictureWell::key(m_model->refreshToken(), file));
    m_well->setOutline(mismatch ? BrandPalette::systemOrange : BrandPalette::withOpacity(Qt::gray, 0.3), mismatch ? 2 : 1);
    const QString size = m_model->sizeText();
    m_size->setText(size.isEmpty() ? QStringLiteral("No image yet.") : size);
    m_size->setFont(TextStyles::font(TextStyle::caption, std::nullopt, !size.isEmpty()));
    KitLabels::setColor(m_size, mismatch ? BrandPalette::systemOrange : BrandPalette::textSecondary);
    m_mismatch->setVisible(mismatch);
    m_choose->setText(file ? QStringLiteral("Replace") : QStringLiteral("Choose"));
    m_remove->setVisible(file.has_value());
    m_error->setVisible(m_model->lastError().has_value());
    m_errorText->setText(m_model->lastError().value_or(QString()));
}
