/*
 * Shows the project playing in a frameless modal window laid over the editor window. The player
 * owns the clock that everything follows: the stage repaints the canvas when time or play state
 * changes, and sync() copies the player's state into the buttons, labels and slider. Control runs
 * the other way through the buttons, the slider and an application-wide key filter, which call the
 * player or its clock and leave the display to sync(). The stage holds a reference to the clock,
 * so it is made after the player and deleted before it.
 */
#include "shell/preview_dialog.h"

#include "media/asset_store.h"
#include "media/preview_player.h"
#include "media/project_media.h"
#include "media/video_playback.h"
#include "render/compositor.h"
#include "render/video_frames.h"
#include "render/video_uses.h"
#include "shell/editor.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace tovasco::ui {

namespace {

const QColor kBackground(9, 9, 11);       // near-black behind everything
const QColor kBar(24, 24, 27);            // the two bars
const QColor kText(250, 250, 250);
const QColor kMutedText(161, 161, 170);

// The one preview of the application. The QPointer turns null by itself when the dialog is
// deleted, so closing needs no bookkeeping here.
QPointer<PreviewDialog>& openDialog() {
    static QPointer<PreviewDialog> dialog;
    return dialog;
}

}  // namespace

// ---- PreviewStage

PreviewStage::PreviewStage(Editor& editor, engine::PlaybackClock& clock, QWidget* parent)
    : QWidget(parent),
      editor_(editor),
      clock_(clock),
      compositor_(std::make_unique<engine::ProjectCompositor>()),
      frames_(std::make_unique<engine::VideoFrameCache>(1920)) {
    setSlot(this, "preview-stage");
    // Promises Qt that each paint covers the whole widget, which lets it skip erasing first.
    // paintEvent() keeps the promise by filling rect() before it draws the canvas.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    engine::VideoPlaybackOptions videos;
    // The playback manager and paintEvent() share this cache. The manager gets a bare pointer, so
    // frames_ has to outlive videos_.
    videos.store = frames_.get();
    // Project and time are looked up on each call, so the answer follows the clock instead of the
    // moment the stage was made.
    videos.visible = [this] {
        const model::ProjectPtr project = editor_.project().project();
        return engine::videoUsesAt(*project, clock_.state().timeMs, engine::liveAssetResolver(editor_.assets()));
    };
    videos.playing = [this] { return clock_.state().playing; };
    // Repaints without waiting for the clock, so a frame that arrives after a seek while paused
    // still gets shown.
    videos.onFrame = [this] { update(); };
    // The decoding thread reads the videos as they were when the preview opened.
    auto snapshot = std::make_shared<engine::VideoAssetSnapshot>(editor_.assets());
    videos.findAsset = [snapshot](const QString& id) { return snapshot->find(id); };
    videos_ = std::make_unique<engine::VideoPlaybackManager>(std::move(videos));
    clockConnection_ = clock_.changed.connect([this](const engine::PlaybackClockState& next,
                                                     const engine::PlaybackClockState& previous) {
        // The clock also reports changes that leave the picture alone, such as the loop setting;
        // these need neither video work nor a repaint.
        if (next.timeMs == previous.timeMs && next.playing == previous.playing) return;
        videos_->update();
        update();
    });
    // The clock reports only changes, so the videos for its present time have to be asked for once
    // here.
    videos_->update();
}

// The clock is cut off first, as its handler uses videos_. The playback manager then goes while
// the frame cache it points to still exists.
PreviewStage::~PreviewStage() {
    clockConnection_.reset();
    videos_->dispose();
    videos_.reset();
    compositor_->destroy();
}

// Screen pixels per canvas unit, taking the tighter direction so that the whole canvas fits. A
// 1920 x 1080 canvas on a 960 x 800 stage gives min(0.5, 0.74) = 0.5. The size counts as at least
// 1, so the scale doesn't drop to zero.
double PreviewStage::fitScale() const {
    const model::Canvas& canvas = editor_.project().project()->canvas;
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    return std::min(w / canvas.width, h / canvas.height);
}

void PreviewStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    videos_->update();
    update();
}

void PreviewStage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    const model::ProjectPtr project = editor_.project().project();
    const model::Canvas& canvas = project->canvas;
    const double s = fitScale();
    // The canvas centred on the stage, in widget pixels. In the 960 x 800 example it is 960 x 540
    // with its top left at (0, 130), which leaves bands of 130 pixels above and below.
    const QRectF box((width() - canvas.width * s) / 2, (height() - canvas.height * s) / 2, canvas.width * s,
                     canvas.height * s);
    // Drawn at display resolution: the scale on screen times the device ratio.
    compositor_->setPixelRatio(s * devicePixelRatioF());
    engine::RenderOptions options;
    options.timeMs = clock_.state().timeMs;
    const engine::AssetResolver assets = engine::liveAssetResolver(editor_.assets());
    options.resolveImage = assets.image;
    options.resolveVideo = assets.video;
    options.videoFrames = frames_.get();
    // The compositor renders the frame first; draw() below puts it on the widget.
    compositor_->render(*project, clock_.state().timeMs, options);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip is set before the painter is moved and scaled, because box is in widget pixels.
    // After the two transforms one painter unit is one canvas unit.
    painter.setClipRect(box);
    painter.translate(box.topLeft());
    painter.scale(s, s);
    compositor_->draw(painter);
    ++framesDrawn_;
}

// ---- PreviewButton

PreviewButton::PreviewButton(Icon icon, const QString& label, QWidget* parent) : QPushButton(parent), icon_(icon) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(32, 32);
}

void PreviewButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // One highlight serves hover, press and checked. A checked button gets the stronger one, alpha
    // 40 instead of 24, whether or not the pointer is over it.
    if (isChecked() || isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, isChecked() ? 40 : 24));
        p.drawRoundedRect(r, 6, 6);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(96, 165, 250), 2));
        p.drawRoundedRect(r, 6, 6);
    }
    // A 16 px drawing in the middle, on a 24-unit grid.
    const QColor ink = isEnabled() ? kText : kMutedText;
    // In the fixed 32-pixel button the drawing starts at (8, 8). The scale of 2/3 maps 24 units to
    // 16 pixels, so the pen of width 2 comes out about 1.3 pixels wide.
    p.translate(width() / 2.0 - 8, height() / 2.0 - 8);
    p.scale(16.0 / 24, 16.0 / 24);
    QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (icon_) {
        case Icon::Play:
            path.moveTo(7, 4);
            path.lineTo(19, 12);
            path.lineTo(7, 20);
            path.closeSubpath();
            // The shared drawPath() at the end fills the triangle as well as outlining it; the
            // line icons keep the empty brush.
            p.setBrush(ink);
            break;
        case Icon::Pause:
            // The bars are filled without an outline, which would thicken them, and drawn
            // directly, so this case returns before the shared drawPath().
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawRoundedRect(QRectF(6, 4, 4, 16), 1, 1);
            p.drawRoundedRect(QRectF(14, 4, 4, 16), 1, 1);
            return;
        case Icon::BackToStart:
            path.moveTo(18, 5);
            path.lineTo(8, 12);
            path.lineTo(18, 19);
            path.closeSubpath();
            path.moveTo(5, 5);
            path.lineTo(5, 19);
            break;
        case Icon::Loop:
            path.moveTo(17, 2);
            path.lineTo(21, 6);
            path.lineTo(17, 10);
            path.moveTo(3, 11);
            path.lineTo(3, 9);
            // Starts at the left of its circle, (3, 9), and turns a quarter clockwise to the top,
            // (6, 6); the line then runs to the arrow tip at (21, 6). The second arc mirrors this
            // from (21, 15) to (18, 18).
            path.arcTo(QRectF(3, 6, 6, 6), 180, -90);
            path.lineTo(21, 6);
            path.moveTo(7, 22);
            path.lineTo(3, 18);
            path.lineTo(7, 14);
            path.moveTo(21, 13);
            path.lineTo(21, 15);
            path.arcTo(QRectF(15, 12, 6, 6), 0, -90);
            path.lineTo(3, 18);
            break;
        case Icon::SoundOn:
        // Both sound icons share the loudspeaker and differ only in what stands beside it: two
        // waves or a cross.
        case Icon::SoundOff:
            path.moveTo(11, 5);
            path.lineTo(6, 9);
            path.lineTo(2, 9);
            path.lineTo(2, 15);
            path.lineTo(6, 15);
            path.lineTo(11, 19);
            path.closeSubpath();
            if (icon_ == Icon::SoundOn) {
                path.moveTo(15.5, 8.5);
                path.cubicTo(17.5, 10.5, 17.5, 13.5, 15.5, 15.5);
                path.moveTo(19, 5);
                path.cubicTo(23, 9, 23, 15, 19, 19);
            } else {
                path.moveTo(16, 9);
                path.lineTo(22, 15);
                path.moveTo(22, 9);
                path.lineTo(16, 15);
            }
            break;
        case Icon::FullScreen:
            // Each tuple is a corner and the directions of its two arms. {21, 3, -1, 1} draws from
            // (21, 8) up to (21, 3) and left to (16, 3), so the corners point outwards.
            for (const auto& [x, y, dx, dy] : {std::tuple{3, 3, 1, 1}, {21, 3, -1, 1}, {3, 21, 1, -1}, {21, 21, -1, -1}}) {
                path.moveTo(x, y + 5 * dy);
                path.lineTo(x, y);
                path.lineTo(x + 5 * dx, y);
            }
            break;
        case Icon::ExitFullScreen:
            // The same drawing with the corners near the middle and the arms reaching out: {8, 8,
            // -1, -1} goes from (8, 3) to (8, 8) to (3, 8).
            for (const auto& [x, y, dx, dy] : {std::tuple{8, 8, -1, -1}, {16, 8, 1, -1}, {8, 16, -1, 1}, {16, 16, 1, 1}}) {
                path.moveTo(x, y + 5 * dy);
                path.lineTo(x, y);
                path.lineTo(x + 5 * dx, y);
            }
            break;
        case Icon::Close:
            // The glyph's box is given in widget pixels, so the icon grid's move and scale have to
            // go first.
            p.resetTransform();
            paintGlyph(p, Glyph::Close, QRectF(width() / 2.0 - 8, height() / 2.0 - 8, 16, 16), ink);
            return;
    }
    p.drawPath(path);
}

// ---- PreviewDialog

PreviewDialog::PreviewDialog(Editor& editor, QWidget* window)
    : QDialog(window, Qt::FramelessWindowHint | Qt::Dialog), editor_(editor), window_(window) {
    setSlot(this, "preview-dialog");
    setAccessibleName(QStringLiteral("Preview"));
    setModal(true);
    // Closing deletes the dialog, so nobody has to own the pointer that openPreview() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(false);
    // Always the dark look, whatever the editor's theme.
    setStyleSheet(themeStyleSheet(darkTheme()));

    // Made before the widgets because the stage takes its clock and the button handlers its
    // address.
    player_ = std::make_unique<engine::PreviewPlayer>(
        editor.context().frames(), editor.audio(),
        engine::projectAudioSources([&editor] { return editor.project().project(); }, editor.assets()),
        &editor.playback());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Makes one of the two 48-pixel bars and returns it with its row layout, so that the caller
    // can add controls from left to right.
    auto bar = [this](const char* slot) {
        auto* w = new QWidget(this);
        setSlot(w, slot);
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, kBar);
        w->setPalette(pal);
        w->setFixedHeight(48);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(4);
        return std::pair{w, row};
    };
    auto label = [](QLabel* l, const QColor& color, int px, bool medium) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
        QFont f = l->font();
        f.setPixelSize(px);
        if (medium) f.setWeight(QFont::Medium);
        l->setFont(f);
    };

    auto [top, topRow] = bar("preview-top-bar");
    title_ = new QLabel(top);
    title_->setAccessibleName(QStringLiteral("Preview title"));
    title_->setTextFormat(Qt::PlainText);
    label(title_, kText, 14, true);
    // The stretch of 1 lets the title take the spare width and pushes the buttons to the right
    // edge.
    topRow->addWidget(title_, 1);
    mute_ = new PreviewButton(PreviewButton::Icon::SoundOn, QStringLiteral("Mute"), top);
    mute_->setCheckable(true);
    topRow->addWidget(mute_);
    fullScreen_ = new PreviewButton(PreviewButton::Icon::FullScreen, QStringLiteral("Full screen"), top);
    topRow->addWidget(fullScreen_);
    auto* closeButton = new PreviewButton(PreviewButton::Icon::Close, QStringLiteral("Close preview"), top);
    closeButton->setToolTip(QStringLiteral("Close (Esc)"));
    topRow->addWidget(closeButton);
    column->addWidget(top);

    stage_ = new PreviewStage(editor, player_->clock(), this);
    column->addWidget(stage_, 1);

    auto [bottom, bottomRow] = bar("preview-bottom-bar");
    auto* back = new PreviewButton(PreviewButton::Icon::BackToStart, QStringLiteral("Back to start"), bottom);
    bottomRow->addWidget(back);
    // The icon and name given here are only a start; sync() at the end of the constructor sets
    // them from the clock.
    play_ = new PreviewButton(PreviewButton::Icon::Pause, QStringLiteral("Pause"), bottom);
    bottomRow->addWidget(play_);
    time_ = new QLabel(bottom);
    time_->setAccessibleName(QStringLiteral("Preview time"));
    label(time_, kMutedText, 12, false);
    time_->setMinimumWidth(120);
    time_->setAlignment(Qt::AlignCenter);
    bottomRow->addWidget(time_);
    // The range 0 to 1 is a placeholder until sync() sets the project's length in milliseconds.
    position_ = new Slider(bottom, {0}, 0, 1);
    position_->setAccessibleName(QStringLiteral("Playback position"));
    bottomRow->addWidget(position_, 1);
    loop_ = new PreviewButton(PreviewButton::Icon::Loop, QStringLiteral("Loop"), bottom);
    loop_->setCheckable(true);
    // Checked before the toggled signal is connected, so this sets the button alone and doesn't
    // call setLoop().
    loop_->setChecked(true);
    bottomRow->addWidget(loop_);
    column->addWidget(bottom);

    engine::PreviewPlayer* player = player_.get();
    // The dialog hears only the clock's changes and the close request from the player, so after a
    // mute it brings the button up to date itself.
    connect(mute_, &QPushButton::clicked, this, [this, player] {
        player->toggleMute();
        sync();
    });
    connect(fullScreen_, &QPushButton::clicked, this, [this] { toggleFullScreen(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(back, &QPushButton::clicked, this, [player] { player->backToStart(); });
    connect(play_, &QPushButton::clicked, this, [player] { player->clock().toggle(); });
    connect(loop_, &QPushButton::toggled, this, [this, player](bool on) {
        player->setLoop(on);
        sync();
    });
    // Moving the slider pauses playback before the seek, so the clock doesn't run on from under
    // the user's hand. Only the user's changes arrive here, as sync() blocks the slider's signals.
    connect(position_, &Slider::valuesChanged, this, [player](const QList<double>& values) {
        if (values.isEmpty()) return;
        player->clock().pause();
        player->clock().seek(values.front());
    });
    connections_.push_back(player_->closeRequested.connect([this] { QDialog::close(); }));
    connections_.push_back(player_->clock().changed.connect(
        [this](const engine::PlaybackClockState&, const engine::PlaybackClockState&) { sync(); }));

    // Over the whole editor window, following it.
    if (window_) window_->installEventFilter(this);
    // Keys reach the player before anything else while it is open.
    qApp->installEventFilter(this);
    // Position and contents are set before the dialog is first shown.
    cover();
    sync();
    // The transport has the focus, not the first button of the top bar.
    setFocusProxy(play_);
}

// Both ways into this object, the key filter and the player's signals, are closed before anything
// they use is destroyed. The remaining widgets are children and go with the base class.
PreviewDialog::~PreviewDialog() {
    qApp->removeEventFilter(this);
    connections_.clear();
    // The stage's players and compositor go before the clock they follow.
    delete stage_;
    stage_ = nullptr;
    // Last, since the stage deleted above refers to the player's clock.
    player_.reset();
}

// The dialog is a window of its own, so its geometry is in screen coordinates and the editor
// window's corner has to be mapped to them. In full screen it does nothing; otherwise a move or
// resize of the editor window would disturb the full-screen size.
void PreviewDialog::cover() {
    if (!window_ || isFullScreen()) return;
    setGeometry(QRect(window_->mapToGlobal(QPoint(0, 0)), window_->size()));
}

void PreviewDialog::toggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
        // Needed after showNormal(): the editor window may have moved meanwhile, and cover()
        // ignored that while the dialog was full screen.
        cover();
    } else {
        showFullScreen();
    }
    sync();
}

void PreviewDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The window system can also change the state without our button, and the icon has to follow
    // then too. The pointer test skips a change that comes before the button is made.
    if (event->type() == QEvent::WindowStateChange && fullScreen_) sync();
}

// Copies the whole state of the player into the controls and keeps none of its own, so it can be
// called at any time after construction. It runs on each change of the clock, thus repeatedly
// during playback.
void PreviewDialog::sync() {
    const engine::PlaybackClockState& s = player_->clock().state();
    title_->setText(player_->title());
    time_->setText(player_->timeText());
    mute_->setVisible(player_->offersMute());
    mute_->setChecked(player_->muted());
    mute_->setIcon(player_->muted() ? PreviewButton::Icon::SoundOff : PreviewButton::Icon::SoundOn);
    mute_->setAccessibleName(player_->muted() ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    mute_->setToolTip(mute_->accessibleName());
    const bool full = isFullScreen();
    fullScreen_->setIcon(full ? PreviewButton::Icon::ExitFullScreen : PreviewButton::Icon::FullScreen);
    fullScreen_->setAccessibleName(full ? QStringLiteral("Exit full screen") : QStringLiteral("Full screen"));
    fullScreen_->setToolTip(fullScreen_->accessibleName());
    play_->setIcon(s.playing ? PreviewButton::Icon::Pause : PreviewButton::Icon::Play);
    play_->setAccessibleName(s.playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play_->setToolTip(play_->accessibleName() + QStringLiteral(" (Space)"));
    loop_->setToolTip(s.loop ? QStringLiteral("Looping") : QStringLiteral("Play once"));
    {
        // Without the blocker, setting the position would come back through valuesChanged, which
        // pauses the clock, and playback would stop at its first tick.
        const QSignalBlocker quiet(position_);
        // An empty project has length 0; the slider still gets the range 0 to 1 rather than one
        // without length. The value below is limited to the real duration, so it stays at 0 there.
        position_->setRange(0, std::max(1.0, s.durationMs));
        position_->setStep(player_->frameMs());
        position_->setValues({std::min(s.timeMs, s.durationMs)});
    }
}

// Serves both installations: on the editor window for its moves and resizes, and on the
// application for keys. Qt asks the filter installed last first, so a preview opened after the
// editor's key filter was installed sees keys before it. Returning true ends a key's delivery;
// false passes it on.
bool PreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        cover();
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Only keys meant for this dialog's window.
    auto* target = qobject_cast<QWidget*>(watched);
    // Also drops the earlier delivery of the same key to the native window object, which isn't a
    // widget, so one press isn't handled twice.
    if (!target || target->window() != this) return false;
    using Key = engine::PreviewPlayer::Key;
    Key which = Key::Other;
    switch (key->key()) {
        case Qt::Key_Escape: which = Key::Escape; break;
        case Qt::Key_Space: which = Key::Space; break;
        case Qt::Key_Left: which = Key::Left; break;
        case Qt::Key_Right: which = Key::Right; break;
        // Other keys, such as Tab and Enter, go on to the focused control.
        default: return false;
    }
    // Combinations with these modifiers are left alone. Shift isn't among them, so Shift+Space
    // counts as Space.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Focus may sit on a part inside the slider, so the parents are searched as well.
    bool inSlider = false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (qobject_cast<Slider*>(w)) inSlider = true;
    // With the focus in the slider, the arrows are left to it instead of going to the player.
    if ((which == Key::Left || which == Key::Right) && inSlider) return false;
    // Qt sends this event ahead of a key press to ask whether the key is wanted as plain input.
    // Accepting it keeps a shortcut from taking the key.
    if (type == QEvent::ShortcutOverride) {
        event->accept();  // the key comes to us as a key press
        return true;
    }
    if (type == QEvent::KeyRelease) return true;  // a released Space presses no focused button
    // A held Escape repeats; the repeats are swallowed, so one long press acts once.
    if (key->isAutoRepeat() && which == Key::Escape) return true;
    // The player decides whether it used the key; if not, the key continues to the focused widget.
    return player_->handleKey(which, inSlider);
}

void PreviewDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
}

// An open preview is returned as it is, without a second one being made. Otherwise the call
// returns as soon as the dialog is shown: it is modal, but show() doesn't wait for it to close.
// The pointer is good only until then.
PreviewDialog* openPreview(Editor& editor) {
    if (openDialog()) return openDialog();
    auto* dialog = new PreviewDialog(editor, editor.window());
    // Stored before show(), so a call arriving while the window comes up finds this dialog.
    openDialog() = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace tovasco::ui
