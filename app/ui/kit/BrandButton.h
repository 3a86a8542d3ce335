#pragma once

#include <QList>
#include <QPointer>

#include "app/ui/kit/BrandButtonStyle.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SoftShadow.h"

#include <QPixmap>

// The primary brand button (BrandButtonStyle). The highlight and the glow are redrawn on the shared
// ShineTimer, and only while the button is shown, enabled, shining and animations are on.
class BrandButton : public KitButton
{
    Q_OBJECT
public:
    explicit BrandButton(const QString &text, BrandButtonStyle style = {}, QWidget *parent = nullptr);

    BrandButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(BrandButtonStyle style);
    BrandButtonStyle::Look currentLook() const;

protected:
    QMargins padding() const override;
    QMargins outerMargins() const override;
    bool shines() const override;
    void shineFrame(bool whole) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The parts of the button that stand still between frames, drawn once per state: the capsule's
    // gradient, and its outline with the label over the highlight. A frame then only blends these
    // with the glow and the band.
    struct FaceKey
    {
        QSize size;
        qreal ratio = 0;
        QString text;
        QString symbol;
        QFont font;
        bool enabled = false;
        bool operator==(const FaceKey &) const = default;
    };
    struct Face
    {
        FaceKey key;
        QImage fill;
        QPixmap ink;
        QImage frame; // the fill with the band over it, redrawn each frame of a sweep
    };
    void paintFace(QPainter &painter, const BrandButtonStyle::Look &look, const QRectF &capsule, double seconds);
    // Keeps what lies behind the button, read back from the window's backing store before the
    // button draws, when this paint covers the whole button.
    void keepBackdrop(QPainter &painter, const QRegion &painted);

    // A frame of the shine repaints the button as an opaque widget over the kept backdrop, so
    // none of the widgets behind it paint for the frame.
    QImage m_backdrop;
    QSize m_backdropSize;
    bool m_overBackdrop = false;
    // Set when a widget behind the button painted near it while it stood opaque: what lies behind
    // may have changed, so the next paint lets them paint and keeps a new picture.
    bool m_backdropStale = false;
    QList<QPointer<QWidget>> m_watched; // the ancestors whose paints are watched
    void watchAncestors();

    BrandButtonStyle m_style;
    SoftShadow m_shadow;
    SoftShadow m_glow;
    Face m_face;
};

// The secondary brand button (BrandSecondaryButtonStyle).
class BrandSecondaryButton : public KitButton
{
    Q_OBJECT
public:
    explicit BrandSecondaryButton(const QString &text, bool prominent = false, QWidget *parent = nullptr);

    BrandSecondaryButtonStyle buttonStyle() const { return m_style; }
    void setProminent(bool prominent);
    // A button that destroys something (an alert's destructive answer): its label in red.
    void setDestructive(bool destructive);
    bool isDestructive() const { return m_destructive; }
    BrandSecondaryButtonStyle::Look currentLook() const;

protected:
    QMargins padding() const override;
    QMargins outerMargins() const override;
    void paintEvent(QPaintEvent *event) override;
    // The capsule filled and outlined 1 pt wide, the line inside its edge.
    static void paintCapsule(QPainter &painter, const QRectF &capsule, const QBrush &fill, const QColor &stroke);

private:
    BrandSecondaryButtonStyle m_style;
    bool m_destructive = false;
};
