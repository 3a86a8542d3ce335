#pragma once

#include "app/ui/kit/BrandButtonStyle.h"
#include "app/ui/kit/KitButton.h"
#include "app/ui/kit/SoftShadow.h"

#include <QPixmap>

// The primary brand button (BrandButtonStyle). The highlight and the glow are redrawn at most 30
// times a second, and only while the button is shown, enabled, shining and animations are on.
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
    bool animates() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    BrandButtonStyle m_style;
    SoftShadow m_shadow;
    SoftShadow m_glow;
};

// The secondary brand button (BrandSecondaryButtonStyle).
class BrandSecondaryButton : public KitButton
{
    Q_OBJECT
public:
    explicit BrandSecondaryButton(const QString &text, bool prominent = false, QWidget *parent = nullptr);

    BrandSecondaryButtonStyle buttonStyle() const { return m_style; }
    void setProminent(bool prominent);
    BrandSecondaryButtonStyle::Look currentLook() const;

protected:
    QMargins padding() const override;
    QMargins outerMargins() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    BrandSecondaryButtonStyle m_style;
};
