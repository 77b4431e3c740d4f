#pragma once
// The "Add animation" button and its popover: the title, the tabs "Presets"
// (the preset gallery) and "Custom" (one button per offered property, in
// property groups), and a footer under the body. The popover opens to the
// left of the right panel when the button sits in it.

#include "animation/presets.h"
#include "features/animation/preset_gallery.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/tabs.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace tovasco::ui::animation {

enum class AddAnimationVariant { Compact, Large };

// The large variant's trigger: a full-width dashed box with a plus and the text.
class DashedAddButton : public QPushButton {
    Q_OBJECT
public:
    explicit DashedAddButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

struct AddAnimationOptions {
    std::vector<const model::AnimationPreset*> presets;
    std::vector<QString> properties;
    bool disabled = false;
    std::function<QString()> footer;
    AddAnimationVariant variant = AddAnimationVariant::Compact;
    std::function<void(const model::AnimationPreset&)> onAddPreset;
    std::function<void(const QString&)> onAddProperty;
};

class AddAnimationPopover : public QWidget {
    Q_OBJECT
public:
    explicit AddAnimationPopover(AddAnimationOptions options, QWidget* parent = nullptr);
    ~AddAnimationPopover() override;

    QPushButton* trigger() const { return trigger_; }
    void setDisabled(bool disabled);
    void open();
    void close();
    bool isOpen() const;
    // While open: the floating panel, its tabs, gallery and footer.
    PopoverContent* content() const { return content_; }
    Tabs* tabs() const { return tabs_; }
    PresetGallery* gallery() const { return gallery_; }
    QLabel* footer() const { return footer_; }

private:
    QWidget* buildCustom();
    void place();

    AddAnimationOptions options_;
    QPushButton* trigger_;
    QPointer<PopoverContent> content_;
    QPointer<Tabs> tabs_;
    QPointer<PresetGallery> gallery_;
    QPointer<QLabel> footer_;
};

}  // namespace tovasco::ui::animation
