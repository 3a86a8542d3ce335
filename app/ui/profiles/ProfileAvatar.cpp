/*
 * Draws a profile as a round avatar, either live as a widget or once into a pixmap through
 * render(). Both ways end in the static paint(), so they look the same. The widget decodes its
 * picture in setProfile() and keeps the image for later repaints, while render() decodes at each
 * call.
 */
#include "app/ui/profiles/ProfileAvatar.h"

#include "app/ui/kit/BrandPalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ProfileAvatar::ProfileAvatar(const Profile &profile, int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString());
    setProfile(profile);
}

void ProfileAvatar::setProfile(const Profile &profile)
{
    // An equal name and picture skip the decoding and the repaint, which helps because the editor
    // calls this at each sync. While the stored id is null, the profile is taken in regardless.
    if (profile.name == m_profile.name && profile.imageData == m_profile.imageData && !m_profile.id.isNull())
        return;
    m_profile = profile;
    m_picture = decode(profile);
    update();
}

QImage ProfileAvatar::decode(const Profile &profile)
{
    // A null image stands for no data, empty data and data that does not decode alike; paint()
    // then draws the initials.
    if (!profile.imageData || profile.imageData->isEmpty())
        return {};
    return QImage::fromData(*profile.imageData);
}

QPixmap ProfileAvatar::render(const Profile &profile, int size, qreal devicePixelRatio)
{
    // Size 40 at a ratio of 2 gives 80 by 80 real pixels. The ratio is set before the painter
    // opens, so paint() can still work in 40 units.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, profile, decode(profile), size);
    return pixmap;
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, m_profile, m_picture, m_size);
}

void ProfileAvatar::paint(QPainter &painter, const Profile &profile, const QImage &picture, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, size, size);
    QPainterPath circle;
    circle.addEllipse(square);
    painter.save();
    painter.setClipPath(circle);
    if (!picture.isNull()) {
        // Fill the circle keeping the aspect: the longer side overflows and is cut by the clip.
        const QSizeF scaled = QSizeF(picture.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // A 400 by 200 picture in a 40 avatar scales to 80 by 40 and starts at x = (40 - 80) / 2 =
        // -20, so its middle half shows.
        const QRectF target(
            (size - scaled.width()) / 2.0, (size - scaled.height()) / 2.0, scaled.width(), scaled.height());
        painter.drawImage(target, picture);
    } else {
        QLinearGradient gradient(square.topLeft(), square.bottomRight());
        gradient.setColorAt(0, BrandPalette::brandViolet);
        gradient.setColorAt(1, BrandPalette::brandBlue);
        painter.fillRect(square, gradient);
        QFont font = painter.font();
        // Sizes here are in device-independent pixels, as the avatar's own size is.
        font.setPixelSize(qMax(1, qRound(initialsPointSize(size))));
        font.setBold(true);
        font.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(square, Qt::AlignCenter, profile.initials());
    }
    // Drops the circular clip together with the font and pen of the initials before the ring is
    // drawn.
    painter.restore();
    // The ring sits inside the edge, so the circle does not grow.
    QPen ring(QColor(255, 255, 255, 51));
    ring.setWidthF(1.0);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide reaches 0.5 to either side of its line, so insetting by 0.5 makes the stroke
    // end exactly at the edge.
    painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
}
