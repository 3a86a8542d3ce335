#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TargetPlatform.h"

#include <QString>
#include <optional>

// Every visual choice of one composed screenshot. All fields are optional: an unset field follows
// the default, which the accessors apply on reading and never write back, so an untouched record
// stays empty and keeps following the defaults. Colours are colour texts (see Color).
struct TemplateOverrides
{
    // Background.
    std::optional<BackgroundMode> backgroundModeRaw;
    std::optional<QString> backgroundPrimaryHex;
    std::optional<QString> backgroundSecondaryHex;
    std::optional<GradientDirection> gradientDirectionRaw;
    std::optional<QString> backgroundImagePath; // relative to the project folder
    std::optional<QString> aiArtAngleRaw; // raw text of an AIArtAngle
    std::optional<QString> aiArtPrompt;
    std::optional<QString> aiArtModeRaw;

    // Device and its effects.
    std::optional<bool> deviceHiddenRaw;
    std::optional<DeviceFrameStyle> frameStyleRaw;
    std::optional<bool> realDeviceRaw;
    std::optional<bool> clearWhiteRaw;
    std::optional<double> frameGlowRaw;
    std::optional<QString> frameGlowColorHex;
    std::optional<double> frameThicknessRaw;
    std::optional<double> frameRotationRaw;
    std::optional<double> frameDepthRaw;
    std::optional<double> frameTilt3DRaw;
    std::optional<double> frameBrightnessRaw;
    std::optional<double> frameSaturationRaw;
    std::optional<double> deviceZoomRaw;
    std::optional<double> frameInsetRaw;
    std::optional<double> frameTilt3DXRaw;
    std::optional<double> frameReflectionRaw;
    std::optional<double> vignetteRaw;
    std::optional<double> headlineOffsetXRaw;
    std::optional<double> headlineOffsetYRaw;
    std::optional<double> deviceOffsetXRaw;
    std::optional<double> deviceOffsetYRaw;

    // Headline.
    std::optional<QString> headlineColorHex;
    std::optional<HeadlineFont> headlineFontRaw;
    std::optional<HeadlineWeight> headlineWeightRaw;
    std::optional<bool> headlineItalicRaw;
    std::optional<HeadlineAlignment> headlineAlignmentRaw;
    std::optional<HeadlinePosition> headlinePositionRaw;
    std::optional<bool> headlineInFrontRaw;
    std::optional<double> headlinePreviewSizeRaw;

    // Marketing screen.
    std::optional<bool> isMarketingRaw;
    std::optional<LogoLockupStyle> logoLockupStyleRaw;
    std::optional<bool> showsLogoLockupRaw;
    std::optional<bool> showsAwardRaw;
    std::optional<bool> showsStatsRaw;
    std::optional<double> starRatingRaw;
    std::optional<double> headlineSizeMultiplierRaw;
    std::optional<double> subtitleSizeMultiplierRaw;
    std::optional<double> logoSizeMultiplierRaw;
    std::optional<double> awardSizeMultiplierRaw;
    std::optional<double> statSizeMultiplierRaw;
    std::optional<double> padTopRaw;
    std::optional<double> padBottomRaw;
    std::optional<double> padLeadingRaw;
    std::optional<double> padTrailingRaw;

    // Colours of the parts.
    std::optional<QString> logoColorHex;
    std::optional<QString> subtitleColorHex;
    std::optional<QString> awardColorHex;
    std::optional<QString> statColorHex;
    std::optional<QString> posterScreenColorHex;
    std::optional<QString> accentHex;
    std::optional<QString> accentWord;

    // Effective values: the stored value or the default. Setters always store a value (clamped
    // where noted); clearing a field back to its default is done on the field itself.
    BackgroundMode backgroundMode() const { return backgroundModeRaw.value_or(BackgroundMode::gradient); }
    void setBackgroundMode(BackgroundMode value) { backgroundModeRaw = value; }
    GradientDirection gradientDirection() const
    {
        return gradientDirectionRaw.value_or(GradientDirection::topLeadingToBottomTrailing);
    }
    void setGradientDirection(GradientDirection value) { gradientDirectionRaw = value; }
    DeviceFrameStyle frameStyle() const { return frameStyleRaw.value_or(DeviceFrameStyle::black); }
    void setFrameStyle(DeviceFrameStyle value) { frameStyleRaw = value; }
    bool realDevice() const { return realDeviceRaw.value_or(false); }
    void setRealDevice(bool value) { realDeviceRaw = value; }
    bool clearWhite() const { return clearWhiteRaw.value_or(false); }
    void setClearWhite(bool value) { clearWhiteRaw = value; }
    double frameGlow() const { return frameGlowRaw.value_or(0.25); }
    void setFrameGlow(double value) { frameGlowRaw = value; }
    double frameThickness() const { return frameThicknessRaw.value_or(0.25); }
    void setFrameThickness(double value) { frameThicknessRaw = value; }
    double frameRotation() const { return frameRotationRaw.value_or(0); }
    void setFrameRotation(double value) { frameRotationRaw = value; }
    double frameDepth() const { return frameDepthRaw.value_or(0.3); }
    void setFrameDepth(double value) { frameDepthRaw = value; }
    double frameTilt3D() const { return frameTilt3DRaw.value_or(0); }
    void setFrameTilt3D(double value) { frameTilt3DRaw = value; }
    double frameBrightness() const { return frameBrightnessRaw.value_or(0); }
    void setFrameBrightness(double value) { frameBrightnessRaw = value; }
    double frameSaturation() const { return frameSaturationRaw.value_or(1); }
    void setFrameSaturation(double value) { frameSaturationRaw = value; }
    double deviceZoom() const { return deviceZoomRaw.value_or(1); }
    void setDeviceZoom(double value) { deviceZoomRaw = value; }
    double frameInset() const { return frameInsetRaw.value_or(0); }
    void setFrameInset(double value) { frameInsetRaw = value; }
    double frameTilt3DX() const { return frameTilt3DXRaw.value_or(0); }
    void setFrameTilt3DX(double value) { frameTilt3DXRaw = value; }
    double frameReflection() const { return frameReflectionRaw.value_or(0); }
    void setFrameReflection(double value) { frameReflectionRaw = value; }
    double vignette() const { return vignetteRaw.value_or(0); }
    void setVignette(double value) { vignetteRaw = value; }
    double headlineOffsetX() const { return headlineOffsetXRaw.value_or(0); }
    void setHeadlineOffsetX(double value) { headlineOffsetXRaw = value; }
    double headlineOffsetY() const { return headlineOffsetYRaw.value_or(0); }
    void setHeadlineOffsetY(double value) { headlineOffsetYRaw = value; }
    double deviceOffsetX() const { return deviceOffsetXRaw.value_or(0); }
    void setDeviceOffsetX(double value) { deviceOffsetXRaw = value; }
    double deviceOffsetY() const { return deviceOffsetYRaw.value_or(0); }
    void setDeviceOffsetY(double value) { deviceOffsetYRaw = value; }

    HeadlineFont headlineFont() const { return headlineFontRaw.value_or(HeadlineFont::system); }
    void setHeadlineFont(HeadlineFont value) { headlineFontRaw = value; }
    HeadlineWeight headlineWeight() const { return headlineWeightRaw.value_or(HeadlineWeight::bold); }
    void setHeadlineWeight(HeadlineWeight value) { headlineWeightRaw = value; }
    bool headlineItalic() const { return headlineItalicRaw.value_or(false); }
    void setHeadlineItalic(bool value) { headlineItalicRaw = value; }
    HeadlineAlignment headlineAlignment() const { return headlineAlignmentRaw.value_or(HeadlineAlignment::center); }
    void setHeadlineAlignment(HeadlineAlignment value) { headlineAlignmentRaw = value; }
    HeadlinePosition headlinePosition() const { return headlinePositionRaw.value_or(HeadlinePosition::top); }
    void setHeadlinePosition(HeadlinePosition value) { headlinePositionRaw = value; }
    bool headlineInFront() const { return headlineInFrontRaw.value_or(false); }
    void setHeadlineInFront(bool value) { headlineInFrontRaw = value; }
    double headlinePreviewSize() const { return headlinePreviewSizeRaw.value_or(16); }
    void setHeadlinePreviewSize(double value) { headlinePreviewSizeRaw = value; }

    LogoLockupStyle logoLockupStyle() const { return logoLockupStyleRaw.value_or(LogoLockupStyle::both); }
    void setLogoLockupStyle(LogoLockupStyle value) { logoLockupStyleRaw = value; }
    bool showsLogoLockup() const { return showsLogoLockupRaw.value_or(true); }
    void setShowsLogoLockup(bool value) { showsLogoLockupRaw = value; }
    bool showsAward() const { return showsAwardRaw.value_or(false); }
    void setShowsAward(bool value) { showsAwardRaw = value; }
    bool showsStats() const { return showsStatsRaw.value_or(false); }
    void setShowsStats(bool value) { showsStatsRaw = value; }

    // 0…5.
    double starRating() const;
    void setStarRating(double value);
    // Size factors, 0.5…1.8.
    double headlineSizeMultiplier() const;
    void setHeadlineSizeMultiplier(double value);
    double subtitleSizeMultiplier() const;
    void setSubtitleSizeMultiplier(double value);
    double logoSizeMultiplier() const;
    void setLogoSizeMultiplier(double value);
    double awardSizeMultiplier() const;
    void setAwardSizeMultiplier(double value);
    double statSizeMultiplier() const;
    void setStatSizeMultiplier(double value);
    // Margins as a fraction of the canvas, 0…0.2.
    double padTop() const;
    void setPadTop(double value);
    double padBottom() const;
    void setPadBottom(double value);
    double padLeading() const;
    void setPadLeading(double value);
    double padTrailing() const;
    void setPadTrailing(double value);

    // The record as it applies on `platform`: Vision Pro draws none of the device effects, and a
    // Mac or TV shown as a real display on its stand has no glow, shadow, rotation, tilt, pitch or
    // reflection. Those fields come back unset; nothing else changes.
    TemplateOverrides resolved(TargetPlatform platform) const;
    // True when resolved(platform) drops device effects on that platform (Vision Pro; a Mac or TV
    // shown on its stand), whether or not any of those fields happens to be set.
    bool dropsFrameEffects(TargetPlatform platform) const;
    // This record with the device-effect fields that resolving can drop taken from `stored`
    // (set or unset), so an edit of a resolved record never erases what was stored.
    TemplateOverrides keepingFrameEffects(const TemplateOverrides &stored) const;

    friend bool operator==(const TemplateOverrides &, const TemplateOverrides &) = default;
};

size_t qHash(const TemplateOverrides &value, size_t seed = 0) noexcept;

// One object keyed by field name; unset fields are left out. Reading ignores unknown keys and
// treats null as unset; a value of the wrong type or an unknown raw text throws JsonDecodeError.
QJsonValue toJson(const TemplateOverrides &value);
void fromJson(const QJsonValue &json, TemplateOverrides &out);
