#pragma once
// The live miniature of an animation preset: a 40 px box that shows a still
// picture of the preset's sample (drawn once per sample and kept) and, while
// playing, a small stage of its own that plays the preset on the sample
// design through the renderer's scene, scaled by 40 / 200.

#include "animation/presets.h"
#include "features/animation/animation_panel_logic.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tovasco::ui::animation {

// The sample photo (160 × 160, from the built-in vector picture), decoded on
// first use and kept while the program runs.
const QImage& presetSamplePicture();

// Whether the desktop asks for reduced motion: GNOME's enable-animations
// setting, asked once through the settings portal without waiting for the
// answer; false until it comes and without a portal.
bool desktopPrefersReducedMotion();
// Starts that question (the Animation tab asks as it is made).
void askDesktopMotion();
// The source the previews ask (default: the desktop); empty restores it.
void setReducedMotionSource(std::function<bool()> source);
bool prefersReducedMotion();

// The preview's own stage: a 40 × 40 scene holding one group scaled by
// 40 / 200 and clipped to the design square, kept equal to the sample
// design's render list at the drawn time.
class PresetPreviewStage {
public:
    PresetPreviewStage(const model::AnimationPreset& preset, double devicePixelRatio = 1);
    ~PresetPreviewStage();
    PresetPreviewStage(const PresetPreviewStage&) = delete;
    PresetPreviewStage& operator=(const PresetPreviewStage&) = delete;

    double passMs() const;
    PreviewSample sample() const;
    // Draws the design at a frame-local time into the stage's picture.
    const QImage& drawAt(double timeMs);
    // Draws the design as laid out, without animation.
    const QImage& drawDesign();
    const QImage& image() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The still of a sample kind at a pixel ratio: its design drawn without
// animation (cached; the same image is handed out every time).
QImage presetStillPicture(PreviewSample sample, double devicePixelRatio = 1);
int presetStillPictureCount();

class PresetPreview : public QWidget {
    Q_OBJECT
public:
    explicit PresetPreview(const model::AnimationPreset& preset, QWidget* parent = nullptr);
    ~PresetPreview() override;

    const model::AnimationPreset& preset() const { return preset_; }
    void setPlaying(bool playing);
    bool isPlaying() const { return playing_; }
    // The stage exists only while playing.
    bool hasStage() const { return stage_ != nullptr; }
    // The time drawn last while playing; none while the still shows.
    std::optional<double> drawnTimeMs() const { return drawn_; }
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {previewBoxSide, previewBoxSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step();

    const model::AnimationPreset& preset_;
    PreviewSample sample_;
    bool playing_ = false;
    std::unique_ptr<PresetPreviewStage> stage_;
    std::optional<double> drawn_;
    QTimer timer_;
    QElapsedTimer since_;
};

}  // namespace tovasco::ui::animation
