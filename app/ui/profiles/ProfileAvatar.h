#pragma once

#include "app/model/Profile.h"

#include <QImage>
#include <QWidget>

// A profile as a circle: its picture (filling the circle, cropped) when the data decodes, else
// its initials on the violet-to-blue gradient; a faint white ring inside the edge. Hidden from
// screen readers: the screens that show it name the profile in text.
class ProfileAvatar : public QWidget
{
    Q_OBJECT
public:
    ProfileAvatar(const Profile &profile, int size, QWidget *parent = nullptr);

    void setProfile(const Profile &profile);
    const Profile &profile() const { return m_profile; }
    int avatarSize() const { return m_size; }
    // Whether the picture is drawn (false: the initials).
    bool showsPicture() const { return !m_picture.isNull(); }

    // The initials' font size in points for an avatar of this size.
    static qreal initialsPointSize(int size) { return size * 0.4; }
    // The avatar drawn on its own, for menus (device pixel ratio of the screen applied).
    static QPixmap render(const Profile &profile, int size, qreal devicePixelRatio = 1.0);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paint(QPainter &painter, const Profile &profile, const QImage &picture, int size);
    static QImage decode(const Profile &profile);

    Profile m_profile;
    QImage m_picture;
    int m_size;
};
