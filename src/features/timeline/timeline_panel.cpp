/*
 * Builds the timeline's toolbar above a stack of two views, keyframes and frame tracks, and keeps
 * it in line with the editor's state. Clicks change the playback or interface state, and the
 * change signals then update the buttons, so a change made elsewhere shows in the same way.
 * Interface and project changes run refresh, which ends in refreshClock; playback changes run
 * refreshClock alone, since they come often. Icons are set separately because they depend on the
 * theme's colour. The constructor must create the widgets before its first refresh, which reaches
 * into nearly all of them.
 */
#include "features/timeline/timeline_panel.h"

#include "features/timeline/frame_thumbnails.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/frames_strip.h"
#include "features/timeline/timeline_keyframes_view.h"
#include "features/timeline/timeline_logic.h"
#include "media/media_files.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

// The button shows no text, so the accessible name is what tells assistive technology its purpose.
// The icon is left to refreshIcons, which knows the theme's colour.
Button* barButton(const QString& name, QWidget* parent) {
    auto* b = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, parent);
    b->setAccessibleName(name);
    return b;
}

// Pressed toggles of the bar show as filled buttons.
void showPressed(Button* button, bool pressed) {
    // setChecked does not emit clicked, the signal the handlers listen to, so showing a state here
    // cannot trigger the action again. It has an effect only on checkable buttons.
    button->setChecked(pressed);
    button->setVariant(pressed ? ButtonVariant::Secondary : ButtonVariant::Ghost);
}

// The scroll area takes ownership of the view, which is why the view can be created without a
// parent. Being resizable, the view fills the visible area and scrolls only when its minimum size
// is larger.
QScrollArea* viewScroll(QWidget* view, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(view);
    return area;
}

}  // namespace

TimelinePanel::TimelinePanel(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setAccessibleName(QStringLiteral("Timeline"));
    setSlot(this, QStringLiteral("timeline-panel"));
    scope_ = std::make_unique<engine::PlaybackScopeBinding>(editor.playback(), editor.project(), editor.ui());
    // Created before the toolbar and the views because the navigator and the frame tracks both
    // take a reference to it.
    thumbnails_ = new FrameThumbnails(editor.project(), editor.ui(), editor.assets(), this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);

    backToStart_ = barButton(QStringLiteral("Back to start"), bar);
    new Tooltip(backToStart_, QStringLiteral("Back to start"));
    play_ = barButton(QStringLiteral("Play"), bar);
    playTip_ = new Tooltip(play_, QStringLiteral("Play"));
    playTip_->setShortcut(QStringLiteral("Space"));
    loop_ = barButton(QStringLiteral("Loop"), bar);
    loop_->setCheckable(true);
    loopTip_ = new Tooltip(loop_, QStringLiteral("Looping"));
    time_ = new QLabel(bar);
    time_->setAccessibleName(QStringLiteral("Playhead time"));
    QFont mono = time_->font();
    mono.setPixelSize(12);
    mono.setStyleHint(QFont::Monospace);
    time_->setFont(mono);
    // A fixed box: the text changes with every frame, and a box that
    // followed it would lay the window out again each time.
    time_->setFixedSize(120, QFontMetrics(mono).height() + 4);
    row->addWidget(backToStart_);
    row->addWidget(play_);
    row->addWidget(loop_);
    row->addSpacing(6);
    row->addWidget(time_);
    // This stretch and the one after the navigator have equal weight, so they split the free width
    // and hold the navigator between the two button groups.
    row->addStretch(1);
    navigator_ = new FrameNavigator(editor, *thumbnails_, bar);
    row->addWidget(navigator_);
    row->addStretch(1);
    clipLane_ = new Button(QStringLiteral("Clip lane"), ButtonVariant::Ghost, ButtonSize::Sm, bar);
    clipLane_->setAccessibleName(QStringLiteral("Clip lane"));
    clipLane_->setCheckable(true);
    // The text starts empty because it depends on the lane's state and on whether the project has
    // audio; refresh fills it in.
    clipLaneTip_ = new Tooltip(clipLane_, QString());
    row->addWidget(clipLane_);
    zoomOut_ = barButton(QStringLiteral("Zoom timeline out"), bar);
    auto* zoomOutTip = new Tooltip(zoomOut_, QStringLiteral("Zoom out"));
    zoomOutTip->setShortcut(QStringLiteral("Ctrl+Scroll"));
    fit_ = new Button(QStringLiteral("Fit"), ButtonVariant::Ghost, ButtonSize::Sm, bar);
    fit_->setAccessibleName(QStringLiteral("Fit"));
    fit_->setCheckable(true);
    fitTip_ = new Tooltip(fit_, QString());
    zoomIn_ = barButton(QStringLiteral("Zoom timeline in"), bar);
    new Tooltip(zoomIn_, QStringLiteral("Zoom in"));
    row->addWidget(zoomOut_);
    row->addWidget(fit_);
    row->addWidget(zoomIn_);
    row->addSpacing(6);
    mode_ = new ToggleGroup(ToggleGroup::Single, bar);
    mode_->setAccessibleName(QStringLiteral("Timeline view"));
    mode_->setVariant(ToggleVariant::Outline);
    mode_->setSize(ToggleSize::Sm);
    mode_->setSpacing(0);
    // The mode's value identifies the item and its label doubles as the accessible name, so a mode
    // added to timelineModes gets its button here. Choosing the view to show is up to refresh.
    for (const TimelineMode& m : timelineModes()) mode_->addItem(m.value, m.label)->setAccessibleName(m.label);
    row->addWidget(mode_);
    box->addWidget(bar);

    stack_ = new QStackedWidget(this);
    keyframes_ = new KeyframesView(editor);
    frames_ = new FrameTracksView(editor, *thumbnails_);
    keyframesScroll_ = viewScroll(keyframes_, stack_);
    // The frame tracks bring their own scroll area, so unlike the keyframes they go into the stack
    // without being wrapped.
    framesScroll_ = frames_->trackScroll();
    stack_->addWidget(keyframesScroll_);
    stack_->addWidget(frames_);
    box->addWidget(stack_, 1);

    connect(backToStart_, &QPushButton::clicked, this, [this] { editor_.playback().stop(); });
    connect(play_, &QPushButton::clicked, this, [this] { editor_.playback().toggle(); });
    // A checkable button flips itself before clicked arrives. The new value is therefore taken
    // from the playback state, not from the button, and refreshClock brings the button back in
    // line with it.
    connect(loop_, &QPushButton::clicked, this, [this] { editor_.playback().setLoop(!editor_.playback().state().loop); });
    connect(clipLane_, &QPushButton::clicked, this,
            [this] { editor_.ui().setShowClipLane(!editor_.ui().state().showClipLane); });
    connect(zoomOut_, &QPushButton::clicked, this,
            [this] { editor_.ui().setTimelineZoom(zoomedOut(editor_.ui().state().timelineZoom)); });
    connect(zoomIn_, &QPushButton::clicked, this,
            [this] { editor_.ui().setTimelineZoom(zoomedIn(editor_.ui().state().timelineZoom)); });
    // No zoom value means fitted to the panel; the next step in or out then starts from 200.
    connect(fit_, &QPushButton::clicked, this, [this] { editor_.ui().setTimelineZoom(std::nullopt); });
    connect(mode_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        // Clicking the active item of a single toggle group can clear it. The empty value is not
        // stored; the toggle is set back from the state instead.
        if (!value.isEmpty()) editor_.ui().setTimelineMode(value);
        else mode_->setValue(editor_.ui().state().timelineMode);  // a view is always chosen
    });

    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    // After the frame has put the new theme on the application.
    editor.theme().changed.connect(this, [this] { QTimer::singleShot(0, this, [this] { refreshIcons(); }); });
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.playback().changed.connect(this, [this](const engine::PlaybackClockState&, const engine::PlaybackClockState&) {
        refreshClock();
    });
    // Icons first, then the state: both calls use the navigator, the views and the buttons, so
    // they have to stay at the end of the constructor.
    refreshIcons();
    refresh();
}

// Members such as scope_ are destroyed before the QWidget base deletes the child widgets, so the
// playback binding goes first.
TimelinePanel::~TimelinePanel() = default;

void TimelinePanel::refreshIcons() {
    const QColor c = currentTheme().foreground;
    backToStart_->setIcon(timelineIcon(TimelineIcon::BackToStart, c));
    loop_->setIcon(timelineIcon(TimelineIcon::Loop, c));
    zoomOut_->setIcon(timelineIcon(TimelineIcon::ZoomOut, c));
    zoomIn_->setIcon(timelineIcon(TimelineIcon::ZoomIn, c));
    // The play button's icon has to follow the playback state here too, because refreshClock
    // replaces it only when playing starts or stops and would miss a change of theme.
    const bool playing = editor_.playback().state().playing;
    play_->setIcon(timelineIcon(playing ? TimelineIcon::Pause : TimelineIcon::Play, c));
    navigator_->refreshIcons();
    frames_->strip()->refresh();
    frames_->track()->refresh();
    update();
}

void TimelinePanel::refresh() {
    const auto& ui = editor_.ui().state();
    const bool frames = ui.timelineMode == timelineModeFrames;
    mode_->setValue(ui.timelineMode);
    // The cast gives both branches a common type; the two pointer types are unrelated and the
    // conditional would not compile without it.
    stack_->setCurrentWidget(frames ? static_cast<QWidget*>(frames_) : keyframesScroll_);
    navigator_->setVisible(!frames);
    clipLane_->setVisible(frames);
    const model::ProjectPtr& project = editor_.project().project();
    // The project pointer can be null, which counts as having no audio. This is also a reason for
    // project changes to run refresh: adding the first clip changes the tooltip.
    const bool hasAudio = project && !project->audioClips.empty();
    showPressed(clipLane_, ui.showClipLane);
    clipLaneTip_->setText(clipLaneTooltip(ui.showClipLane, hasAudio));
    // Fit shows as pressed while no zoom value is set, so a zoom chosen by any route releases it.
    showPressed(fit_, !ui.timelineZoom);
    fitTip_->setText(frames ? QStringLiteral("Fit every frame to the panel") : QStringLiteral("Fit the frame to the panel"));
    refreshClock();
}

void TimelinePanel::refreshClock() {
    const auto& clock = editor_.playback().state();
    const QString playName = clock.playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    // The accessible name serves as the record of what the button shows. While playback runs, the
    // name stays the same from one clock change to the next, and the icon and tooltip are not
    // rebuilt each time.
    if (play_->accessibleName() != playName) {
        play_->setAccessibleName(playName);
        play_->setIcon(timelineIcon(clock.playing ? TimelineIcon::Pause : TimelineIcon::Play, currentTheme().foreground));
        playTip_->setText(playName);
    }
    showPressed(loop_, clock.loop);
    loopTip_->setText(clock.loop ? QStringLiteral("Looping") : QStringLiteral("Play once"));
    const QString text = engine::formatTimecode(clock.timeMs) + " / " + engine::formatTimecode(clock.durationMs);
    // Clock changes too small to alter the formatted time leave the label alone.
    if (time_->text() != text) time_->setText(text);
}

}  // namespace tovasco::ui
