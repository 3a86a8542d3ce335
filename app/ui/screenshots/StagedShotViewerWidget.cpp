#include "app/ui/screenshots/StagedShotViewerWidget.h"

#include "app/compose/SourceImage.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/screenshots/StagedShotViewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ShotImageView::ShotImageView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("shotImage"));
}

void ShotImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QRectF ShotImageView::fittedRect(QSizeF image, const QRectF &area)
{
    if (image.isEmpty() || area.isEmpty())
        return {};
    const QSizeF size = image.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void ShotImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF target = fittedRect(m_image.size(), rect());
    QPainterPath clip;
    clip.addRoundedRect(target, 12, 12);
    painter.setClipPath(clip);
    painter.drawImage(target, m_image);
}

StagedShotViewerWidget::StagedShotViewerWidget(StagedShotViewer *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("stagedShotViewer"));
    setFocusPolicy(Qt::StrongFocus);
    model->setParent(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_title = KitLabels::make(QString(), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, this);
    m_title->setObjectName(QStringLiteral("viewerTitle"));
    m_size = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, this);
    m_size->setObjectName(QStringLiteral("viewerSize"));
    m_done = new BrandSecondaryButton(tr("Done"), false, this);
    m_done->setObjectName(QStringLiteral("viewerDone"));
    header->addWidget(m_title);
    header->addWidget(m_size);
    header->addStretch(1);
    header->addWidget(m_done);
    column->addLayout(header);

    m_image = new ShotImageView(this);
    column->addWidget(m_image, 1);

    m_pager = new QWidget(this);
    auto *pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->setSpacing(12);
    m_back = new BrandSecondaryButton(QString(), false, m_pager);
    m_back->setSymbol(QStringLiteral("chevron.left"));
    m_back->setObjectName(QStringLiteral("viewerBack"));
    m_back->setAccessibleName(tr("Previous"));
    m_counter = KitLabels::make(QString(), TextStyle::caption, BrandPalette::textSecondary, std::nullopt, m_pager);
    m_counter->setFont(TextStyles::font(TextStyle::caption, std::nullopt, true));
    m_counter->setObjectName(QStringLiteral("viewerCounter"));
    m_forward = new BrandSecondaryButton(QString(), false, m_pager);
    m_forward->setSymbol(QStringLiteral("chevron.right"));
    m_forward->setObjectName(QStringLiteral("viewerForward"));
    m_forward->setAccessibleName(tr("Next"));
    pager->addStretch(1);
    pager->addWidget(m_back);
    pager->addWidget(m_counter);
    pager->addWidget(m_forward);
    pager->addStretch(1);
    column->addWidget(m_pager);

    connect(m_done, &QAbstractButton::clicked, model, &StagedShotViewer::close);
    connect(m_back, &QAbstractButton::clicked, model, &StagedShotViewer::back);
    connect(m_forward, &QAbstractButton::clicked, model, &StagedShotViewer::forward);
    connect(model, &StagedShotViewer::changed, this, &StagedShotViewerWidget::sync);
    SheetHost::setEscapeHandler(this, [model] { model->close(); });
    model->showStart();
    sync();
}

void StagedShotViewerWidget::sync()
{
    const StagedShotViewer::Shot *shot = m_model->current();
    m_title->setVisible(shot);
    m_size->setVisible(shot && !m_model->sizeText().isEmpty());
    m_title->setText(m_model->titleText());
    m_size->setText(m_model->sizeText());
    m_image->setVisible(shot);
    if (shot && m_shownIndex != m_model->index()) {
        // The full picture of the shown shot only; the preview when the file does not read.
        QImage full = shot->file.isEmpty() ? QImage() : SourceImage::read(shot->file);
        m_image->setImage(full.isNull() ? shot->image : full);
        m_shownIndex = m_model->index();
    }
    m_pager->setVisible(m_model->showsPager());
    m_back->setEnabled(m_model->canGoBack());
    m_forward->setEnabled(m_model->canGoForward());
    m_counter->setText(m_model->counterText());
}

void StagedShotViewerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

void StagedShotViewerWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Left) {
            m_model->back();
            return;
        }
        if (event->key() == Qt::Key_Right) {
            m_model->forward();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void StagedShotViewerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
}
