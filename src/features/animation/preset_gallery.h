#pragma once
// The preset gallery: a search box, the category toggle ("Preset type") with
// the chosen category's hint, and the presets in sections of three tiles to a
// row. Only the hovered or focused tile plays its preview; the others show
// their still picture.

#include "animation/presets.h"
#include "features/animation/animation_panel_logic.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tovasco::ui {
class Input;
class ToggleGroup;
}  // namespace tovasco::ui

namespace tovasco::ui::animation {

class PresetPreview;

// One tile: a button named and titled "Add " + the preset's display label,
// its preview and the preset's plain label.
class PresetTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit PresetTile(const model::AnimationPreset& preset, QWidget* parent = nullptr);
    const model::AnimationPreset& preset() const { return preset_; }
    PresetPreview* preview() const { return preview_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void hoverStarted();
    void hoverEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect pictureBox() const;

    const model::AnimationPreset& preset_;
    PresetPreview* preview_;
};

class PresetGallery : public QWidget {
    Q_OBJECT
public:
    // Default presets: every shown preset of the catalogue.
    explicit PresetGallery(std::vector<const model::AnimationPreset*> presets = allShownPresets(),
                           QWidget* parent = nullptr);
    ~PresetGallery() override;

    std::function<void(const model::AnimationPreset&)> onApply;

    void setDisabled(bool disabled);
    const GalleryView& view() const { return view_; }
    QString category() const { return category_; }
    void setCategory(const QString& category);
    Input* search() const { return search_; }
    QList<PresetTile*> tiles() const { return tiles_; }
    // The tile whose preview plays; null when none.
    PresetTile* hoveredTile() const { return hovered_; }

private:
    void rebuild();
    void hoverTile(PresetTile* tile);
    void unhoverTile(PresetTile* tile);

    std::vector<const model::AnimationPreset*> presets_;
    QString category_ = defaultGalleryCategory;
    QString query_;
    GalleryView view_;
    bool disabled_ = false;

    Input* search_;
    ToggleGroup* categories_;
    QLabel* hint_;
    QWidget* sections_;
    QVBoxLayout* sectionsBox_;
    QLabel* noMatch_;
    QList<PresetTile*> tiles_;
    QPointer<PresetTile> hovered_;
};

}  // namespace tovasco::ui::animation
