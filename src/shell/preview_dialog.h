#pragma once
// The full-window preview: the whole project played from the start, looping,
// with sound, on a near-black stage between a top bar (title, mute, full
// screen, close) and a bottom bar (back to start, play, time, position,
// loop). Its clock, sound, stage and video players exist only while it is
// open; the editor's own clock is paused when it opens.

#include "base/signal.h"

#include <QDialog>
#include <QPushButton>
#include <memory>
#include <vector>

class QLabel;

namespace tovasco::engine {
class PreviewPlayer;
class ProjectCompositor;
class VideoFrameCache;
class VideoPlaybackManager;
class PlaybackClock;
}  // namespace tovasco::engine

namespace tovasco::ui {

class Editor;
class Slider;

// The player's canvas: the project drawn by the compositor at display
// resolution, fitted and centred, clipped to the canvas. It paints the
// clock's time whenever it paints, so a slow frame is dropped, never queued.
class PreviewStage final : public QWidget {
    Q_OBJECT
public:
    PreviewStage(Editor& editor, engine::PlaybackClock& clock, QWidget* parent = nullptr);
    ~PreviewStage() override;
    // Frames painted since the stage was made.
    int framesDrawn() const { return framesDrawn_; }
    // The scale from canvas units to the widget.
    double fitScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Editor& editor_;
    engine::PlaybackClock& clock_;
    std::unique_ptr<engine::ProjectCompositor> compositor_;
    std::unique_ptr<engine::VideoFrameCache> frames_;
    std::unique_ptr<engine::VideoPlaybackManager> videos_;
    base::Connection clockConnection_;
    int framesDrawn_ = 0;
};

// A light-on-dark button of the player's bars; its label is its accessible
// name, its icon is drawn, and a checkable one shows when it is pressed.
class PreviewButton final : public QPushButton {
    Q_OBJECT
public:
    enum class Icon { Play, Pause, BackToStart, Loop, SoundOn, SoundOff, FullScreen, ExitFullScreen, Close };
    PreviewButton(Icon icon, const QString& label, QWidget* parent = nullptr);
    void setIcon(Icon icon) {
        icon_ = icon;
        update();
    }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
};

class PreviewDialog final : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(Editor& editor, QWidget* window);
    ~PreviewDialog() override;

    engine::PreviewPlayer& player() { return *player_; }
    PreviewStage* stage() const { return stage_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void cover();
    void toggleFullScreen();

    Editor& editor_;
    QWidget* window_;
    std::unique_ptr<engine::PreviewPlayer> player_;
    PreviewStage* stage_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* time_ = nullptr;
    PreviewButton* mute_ = nullptr;
    PreviewButton* fullScreen_ = nullptr;
    PreviewButton* play_ = nullptr;
    PreviewButton* loop_ = nullptr;
    Slider* position_ = nullptr;
    std::vector<base::Connection> connections_;
};

// Opens the preview over the editor's window (one at a time); returns it.
PreviewDialog* openPreview(Editor& editor);

}  // namespace tovasco::ui
