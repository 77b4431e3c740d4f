/*
 * Declares a widget that borrows the editor by reference, so the editor must outlive it, and owns
 * a playback binding through a unique_ptr. The accessors pass out the stored pointers to the
 * views, navigator, thumbnails and scroll areas, while the refresh methods and the other controls
 * stay private.
 */
#pragma once
// The timeline panel under the canvas: its bar (transport, frame navigator,
// clip-lane toggle, zoom, view switch) and, in a scroll area, the Keyframes
// view or the Frame tracks view.

#include <QWidget>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tovasco::engine {
class PlaybackScopeBinding;
}

namespace tovasco::ui {

class Editor;
class Button;
class Tooltip;
class ToggleGroup;
class KeyframesView;
class FrameTracksView;
class FrameNavigator;
class FrameThumbnails;

class TimelinePanel final : public QWidget {
    Q_OBJECT
public:
    explicit TimelinePanel(Editor& editor, QWidget* parent = nullptr);
    // Defined out of line because PlaybackScopeBinding is only forward-declared here: the
    // unique_ptr must be destroyed where the full type is known.
    ~TimelinePanel() override;

    KeyframesView* keyframesView() const { return keyframes_; }
    FrameTracksView* frameTracksView() const { return frames_; }
    FrameNavigator* navigator() const { return navigator_; }
    FrameThumbnails& thumbnails() const { return *thumbnails_; }
    QScrollArea* keyframesScroll() const { return keyframesScroll_; }
    QScrollArea* framesScroll() const { return framesScroll_; }

private:
    void refresh();
    void refreshClock();
    void refreshIcons();

    Editor& editor_;
    std::unique_ptr<engine::PlaybackScopeBinding> scope_;
    // The raw pointers have no default value, so the constructor must set each one before an
    // accessor reads it.
    FrameThumbnails* thumbnails_;
    Button* backToStart_;
    Button* play_;
    Tooltip* playTip_;
    Button* loop_;
    Tooltip* loopTip_;
    QLabel* time_;
    FrameNavigator* navigator_;
    Button* clipLane_;
    Tooltip* clipLaneTip_;
    Button* zoomOut_;
    Button* fit_;
    Tooltip* fitTip_;
    Button* zoomIn_;
    ToggleGroup* mode_;
    QStackedWidget* stack_;
    QScrollArea* keyframesScroll_;
    QScrollArea* framesScroll_;
    KeyframesView* keyframes_;
    FrameTracksView* frames_;
};

}  // namespace tovasco::ui
