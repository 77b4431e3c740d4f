#pragma once
// The transition views: `TransitionThumbnail` (one type of the grid, drawn
// through the transition at rest and looping while hovered or focused),
// `TransitionPanel` (edits one frame's outgoing transition) and
// `TransitionSummary` (the line in the frame inspector with "Edit
// transition"), and the icon of each transition type.

#include "base/signal.h"
#include "document/frame_commands.h"
#include "document/transition_types.h"
#include "render/pixel_effects.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tovasco::model {
class TransactionGuard;
}

namespace tovasco::ui::properties {
class ColorField;
class SliderField;
}  // namespace tovasco::ui::properties

namespace tovasco::ui::animation {
class EasingPicker;
}

namespace tovasco::ui {

class Button;
class Editor;
class Select;
class ToggleGroup;

QIcon transitionTypeIcon(const QString& type);

// Thumbnails don't animate while the desktop asks for reduced motion (as the
// animation previews ask it), or while this is switched on.
void setTransitionThumbnailsReducedMotion(bool reduced);
bool transitionThumbnailsReducedMotion();

class TransitionThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    explicit TransitionThumbnail(const model::TransitionTypeInfo& type, QWidget* parent = nullptr);

    const model::TransitionTypeInfo& type() const { return type_; }
    void setSelected(bool selected);
    bool isSelected() const { return isChecked(); }
    void setDirection(const QString& direction);
    void setColor(const QString& color);
    double progress() const { return progress_; }
    bool isAnimating() const { return timer_.isActive(); }
    // The picture shown at the current progress (empty for "none").
    QImage picture() const { return picture_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void nextCheckState() override {}

private:
    void startLoop();
    void stopLoop();
    void step();
    void setProgress(double progress);
    void redraw();
    QRect pictureBox() const;

    model::TransitionTypeInfo type_;
    QString direction_ = QStringLiteral("left");
    QString color_ = QString::fromUtf8(model::defaultTransitionColor);
    double progress_ = 0.5;
    bool hovered_ = false;
    QTimer timer_;
    QElapsedTimer since_;
    engine::ScratchCanvasPool pool_;
    QImage picture_;
    std::optional<QString> backdrop_;
};

class TransitionPanel : public QWidget {
    Q_OBJECT
public:
    TransitionPanel(Editor& editor, QString frameId, QWidget* parent = nullptr);
    ~TransitionPanel() override;

    const QString& frameId() const { return frameId_; }
    // The right panel moved on: stop the preview and stop following the document.
    void retire();
    bool moreOpen() const { return moreOpen_; }
    QList<TransitionThumbnail*> thumbnails() const { return thumbnails_; }

private:
    void refresh();
    void rebuildGrid();
    void rebuildDirections(const model::TransitionTypeInfo& type);
    void change(const model::TransitionPatch& patch, bool replay);
    void playPreview();
    int frameIndex() const;

    Editor& editor_;
    QString frameId_;
    bool moreOpen_ = false;
    QLabel* route_;
    QWidget* grid_;
    QGridLayout* gridBox_;
    QList<TransitionThumbnail*> thumbnails_;
    Button* more_;
    QWidget* controls_;
    QWidget* directionBox_;
    QVBoxLayout* directionLayout_;
    ToggleGroup* directions_ = nullptr;
    QStringList directionValues_;
    QWidget* colorBox_;
    properties::ColorField* color_;
    properties::SliderField* duration_;
    QLabel* note_;
    animation::EasingPicker* easing_;
    Button* replay_;
    Button* apply_;
    bool updating_ = false;
    bool retired_ = false;
};

class TransitionSummary : public QWidget {
    Q_OBJECT
public:
    TransitionSummary(Editor& editor, QString frameId, QWidget* parent = nullptr);

private:
    void refresh();

    Editor& editor_;
    QString frameId_;
    QWidget* icon_;
    QLabel* text_;
    Button* edit_;
};

}  // namespace tovasco::ui
