#pragma once
// The right panel's "Animation" tab: an empty state with no layer selected,
// the layer's animation panel with one, the stagger panel with several.

#include "base/signal.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QVBoxLayout;

namespace tovasco::ui {
class Editor;
}

namespace tovasco::ui::animation {

class AnimationTab : public QWidget {
    Q_OBJECT
public:
    explicit AnimationTab(Editor& editor, QWidget* parent = nullptr);
    ~AnimationTab() override;

    enum class Mode { None, One, Several };
    Mode mode() const { return mode_; }
    QWidget* current() const { return current_; }

private:
    void refresh();

    Editor& editor_;
    QVBoxLayout* box_;
    Mode mode_ = Mode::None;
    QString layerId_;
    QPointer<QWidget> current_;
    bool built_ = false;
    std::vector<base::Connection> connections_;
};

}  // namespace tovasco::ui::animation
