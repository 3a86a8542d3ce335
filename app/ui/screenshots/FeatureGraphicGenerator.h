#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/StyleVocabulary.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Project;
class QPainter;

// The Google Play feature graphic of one language: the app icon (or the app's name) centred on a
// solid colour or a two-colour gradient, 1024 × 500, saved as the language's "feature.png".
class FeatureGraphicGenerator : public QObject
{
    Q_OBJECT
public:
    static constexpr int width = 1024;
    static constexpr int height = 500;
    static constexpr double minLogoScale = 0.2;
    static constexpr double maxLogoScale = 0.85;

    // What the graphic is drawn from.
    struct Look
    {
        BackgroundMode mode = BackgroundMode::gradient;
        QColor primary = QColor::fromRgbF(0.48f, 0.42f, 1.0f);
        QColor secondary = QColor::fromRgbF(0.17f, 0.12f, 0.46f);
        GradientDirection direction = GradientDirection::topLeadingToBottomTrailing;
        double logoScale = 0.55;
    };

    FeatureGraphicGenerator(std::shared_ptr<Project> project, LocaleCode locale, std::function<void()> onGenerated,
        QObject *parent = nullptr);

    const LocaleCode &locale() const { return m_locale; }
    const Look &look() const { return m_look; }
    void setMode(BackgroundMode mode);
    void setPrimary(const QColor &color);
    void setSecondary(const QColor &color);
    void setDirection(GradientDirection direction);
    void setLogoScale(double scale);
    bool generating() const { return m_generating; }
    const std::optional<QString> &errorMessage() const { return m_error; }

    // "1024×500 · <flag> <name>".
    QString subtitle() const;
    // "Logo size — 55%": the whole percent, cut off.
    QString logoSizeLabel() const;
    QString colorLabel() const; // "Color" or "Start color"
    bool showsGradientRows() const { return m_look.mode == BackgroundMode::gradient; }

    // The icon drawn: the Play icon, else the project's own icon inside its folder; none when
    // neither file exists.
    std::optional<QString> iconURL() const;
    static QString noIconHint();

    // Draws the graphic into a `size` area; every length follows the height.
    static void paint(QPainter &painter, const QSizeF &size, const Look &look, const QImage &icon, const QString &name);
    void paint(QPainter &painter, const QSizeF &size) const;
    // The graphic at 1024 × 500.
    QImage render() const;

    // Renders, encodes and stores the graphic; on success calls onGenerated and returns true
    // (the sheet then closes). A failure sets the error message and keeps every setting.
    bool generateAndSave();

Q_SIGNALS:
    void changed();

private:
    QImage iconImage() const;

    std::shared_ptr<Project> m_project;
    LocaleCode m_locale;
    std::function<void()> m_onGenerated;
    Look m_look;
    bool m_generating = false;
    std::optional<QString> m_error;
};
