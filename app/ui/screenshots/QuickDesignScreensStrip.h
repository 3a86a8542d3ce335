/*
 * Renders each composed screen once into an image and shows the images as clickable tiles, in one
 * scrolling row per device. sync() compares a signature of its inputs with the last one and
 * rebuilds all rows when it differs. Each row asks makeTile for a picture per screen, and a tile's
 * click goes to the model, which selects the screen.
 */
#pragma once

#include "app/compose/ComposedScreen.h"
#include "app/compose/ProjectSlot.h"
#include "app/core/ProfileStore.h"
#include "app/design/MarketingScreen.h"
#include "app/model/Project.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/screenshots/QuickDesignCard.h"
#include "app/ui/screenshots/QuickDesignParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

// The Quick Design card's strip of composed screens, drawn by the composition the publish uses.
// Built and synchronised by QuickDesignCardWidget.
namespace quickdesign {

// One composed screen of the strip: drawn by the composition the publish uses; a click opens it.
class ScreenTile : public QAbstractButton
{
    Q_OBJECT
public:
    ScreenTile(QImage picture, QSizeF size, int screen, QWidget *parent)
        : QAbstractButton(parent)
        , m_picture(std::move(picture))
        , m_tile(size)
    {
        setObjectName(QStringLiteral("screenTile%1").arg(screen));
        setToolTip(tr("Edit screen %1").arg(screen));
        setText(tr("Screen %1").arg(screen));
        setAccessibleName(toolTip());
        setCursor(Qt::PointingHandCursor);
        setFont(TextStyles::font(TextStyle::caption2));
        // The picture's size can be fractional, so it is rounded up to whole pixels; below it come
        // a gap of 4 and one line of text. A picture of 92.3 by 200 makes a tile 93 wide and 204
        // plus the line height tall.
        setFixedSize(int(std::ceil(size.width())), int(std::ceil(size.height())) + 4 + QFontMetrics(font()).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const QRectF box(QPointF(0, 0), m_tile);
        QPainterPath clip;
        clip.addRoundedRect(box, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(box, m_picture);
        // Lifts the clip before the outline is drawn, as the clip would cut off the outer half of
        // the line.
        painter.restore();
        painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.12), 1));
        painter.drawPath(clip);
        painter.setPen(BrandPalette::textSecondary);
        painter.drawText(QRectF(0, m_tile.height() + 4, width(), height() - m_tile.height() - 4), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    QImage m_picture;
    QSizeF m_tile;
};

// The designed set: one row of composed screens per device that has screenshots.
class ScreensStrip : public QWidget
{
    Q_OBJECT
public:
    ScreensStrip(QuickDesignCard *model, QWidget *parent)
        : QWidget(parent)
        , m_model(model)
    {
        setObjectName(QStringLiteral("screensStrip"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(12);
    }

    void sync(const QList<int> &screens)
    {
        // The refresh counter moves after every change the card or the tab makes to the set.
        QString signature = QStringLiteral("%1|%2").arg(m_model->refreshToken()).arg(m_model->locale().rawValue);
        // Commas lead the screens and semicolons the slots, so the two lists cannot run into each
        // other. Token 7, locale en-US and screens 1 and 2 begin the signature with 7|en-US,1,2.
        for (int n : screens)
            signature += u',' + QString::number(n);
        for (const DeviceSlot &slot : m_model->slots())
            signature += u';' + slot.id();
        // Composing the tiles is the costly part, so an unchanged signature keeps the present
        // ones. Whatever else a tile comes to depend on has to enter the signature or move the
        // refresh counter.
        if (signature == m_signature)
            return;
        m_signature = signature;
        // The old rows are deleted later, not at once, so a tile whose click leads here can finish
        // its signal.
        clear(m_column);
        for (const DeviceSlot &slot : m_model->slotsWithShots())
            m_column->addWidget(row(slot, screens));
    }

private:
    QWidget *row(const DeviceSlot &slot, const QList<int> &screens)
    {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("placedRow-%1").arg(slot.id()));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(symbolLabel(sfSymbol(slot.platform), displayName(slot.platform), TextStyle::subheadline,
            BrandPalette::textPrimary, QFont::DemiBold, box));
        // Made without a parent, because clearScroll hands it to the scroll area, which then owns
        // it.
        auto *strip = new QWidget;
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(12);
        const QSizeF size = QuickDesignCard::tileSize(slot);
        for (int n : screens) {
            // A screen without a screenshot on this device leaves no gap.
            if (auto *tile = makeTile(slot, n, size, strip))
                line->addWidget(tile, 0, Qt::AlignVCenter);
        }
        line->addStretch(1);
        QScrollArea *scroll = clearScroll(strip, Qt::ScrollBarAsNeeded, box);
        // Taken after the tiles are in, so the hint covers the tallest one. The scroll bar's
        // height is added so that a bar, when needed, does not cover the tiles.
        scroll->setFixedHeight(strip->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        column->addWidget(scroll);
        return box;
    }

    ScreenTile *makeTile(const DeviceSlot &slot, int screen, QSizeF size, QWidget *parent)
    {
        const auto file = m_model->sourceScreenshot(slot, screen);
        // The caller adds no tile for null. The size test also keeps an empty image from being
        // painted on.
        if (!file || size.isEmpty())
            return nullptr;
        const Project &project = *m_model->project();
        const ScreenshotRenderer::Slot stored = ProjectSlot::make(
            project, ProfileStore::projectFolder(project), slot.platform, slot.orientation, screen, m_model->locale());
        ComposedScreen composed;
        composed.platform = slot.platform;
        composed.orientation = slot.orientation;
        composed.screenIndex = screen;
        composed.locale = m_model->locale();
        composed.canvasSize = size;
        composed.screenshotPath = *file;
        const qreal ratio = devicePixelRatioF();
        // The screenshot is asked for at twice the tile's pixels in each direction: a tile of 100
        // by 200 on a display of ratio 2 asks for 400 by 800.
        composed.preloadedScreenshot = QuickDesignCard::cachedImage(
            *file, m_model->refreshToken(), (size * ratio * 2).toSize());
        composed.storedStyle = stored.storedStyle;
        composed.headline = stored.headline;
        composed.subtitle = stored.subtitle;
        composed.appName = stored.appName;
        composed.award = stored.award;
        composed.stats = stored.stats;
        composed.templateID = stored.templateID;
        composed.projectFolder = stored.projectFolder;
        composed.poster = MarketingScreen::painter();
        // The image has the display's real pixels, while the ratio set next lets the composition
        // paint in tile units: 100 by 200 at ratio 2 is 200 by 400 pixels.
        QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it has to be filled before painting.
        picture.fill(Qt::black);
        {
            // The painter lives in its own block because it must be finished before the picture is
            // moved into the tile.
            QPainter painter(&picture);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
            composed.paint(painter);
        }
        auto *tile = new ScreenTile(std::move(picture), size, screen, parent);
        QuickDesignCard *model = m_model;
        connect(tile, &QAbstractButton::clicked, this, [model, screen] { model->selectScreen(screen); });
        return tile;
    }

    QuickDesignCard *m_model;
    QVBoxLayout *m_column;
    QString m_signature;
};

} // namespace quickdesign
