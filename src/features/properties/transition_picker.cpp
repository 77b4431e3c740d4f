/*
 * Shows and edits the transition from one frame to the next, with an animated thumbnail for each
 * type offered, and a short summary line elsewhere. In TransitionPanel an edit becomes a patch
 * with one field set; change() stores it, and the project's changed signal leads to refresh(),
 * which writes the stored values back into the widgets while updating_ blocks their callbacks.
 * Type, direction and colour edits also play the shared preview, duration and easing edits do not.
 * Panel and summary hold a frame id and look the frame up anew, as frames can move or vanish
 * between calls. After retire() the panel neither edits nor refreshes.
 */
#include "features/properties/transition_picker.h"

#include "animation/easing.h"
#include "features/animation/easing_picker.h"
#include "features/animation/preset_preview.h"
#include "base/numbers.h"
#include "document/colors.h"
#include "document/frame_commands.h"
#include "document/history.h"
#include "features/properties/color_field.h"
#include "features/properties/control_context.h"
#include "features/properties/number_field.h"
#include "features/properties/right_panel_icons.h"
#include "features/properties/section.h"
#include "features/properties/transition_picker_model.h"
#include "features/properties/transition_thumbnails.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tovasco::ui {

namespace {

bool reducedMotion = false;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setSlot(label, "field-label");
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    // The colour comes from a palette role, so the label follows a palette change without being
    // touched again.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Keeps the icon itself and paints it when needed, so it is drawn for the widget's size and the
// screen's pixel ratio at that moment.
class PaintedIcon final : public QWidget {
public:
    PaintedIcon(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }
    void setIcon(const QIcon& icon) {
        icon_ = icon;
        // The widget cannot know that its icon changed, so the repaint has to be asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        icon_.paint(&p, rect());
    }

private:
    QIcon icon_;
};

}  // namespace

QIcon transitionTypeIcon(const QString& type) { return outlineIcon(transitionTypeIconName(type)); }

// startLoop() reads the flag only when a loop begins, so a loop already running goes on until
// pointer and focus have left.
void setTransitionThumbnailsReducedMotion(bool reduced) { reducedMotion = reduced; }
// Either source is enough to hold the thumbnails still. Passing false to the setter does not
// override prefersReducedMotion().
bool transitionThumbnailsReducedMotion() { return reducedMotion || animation::prefersReducedMotion(); }

// ---------------------------------------------------------------- TransitionThumbnail

TransitionThumbnail::TransitionThumbnail(const model::TransitionTypeInfo& type, QWidget* parent)
    : QAbstractButton(parent), type_(type) {
    setSlot(this, "transition-thumbnail");
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent draws a border under the pointer. A thumbnail with no running loop gets no other
    // repaint on entering or leaving, so it needs this attribute.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(type.label);
    setText(type.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    trackKeyboardFocus(this);
    // Has to be set before redraw(), which draws the picture at this progress.
    progress_ = thumbnailRestingProgress(type.value);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, &TransitionThumbnail::step);
    redraw();
}

// The selection is the button's own checked state, which a click flips too; the panel's refresh()
// sets it from the stored type.
void TransitionThumbnail::setSelected(bool selected) {
    if (isChecked() == selected) return;
    setChecked(selected);
    update();
}

// The panel's refresh() calls this and setColor() on each thumbnail after each project change, so
// equal values return early and save drawing the picture again.
void TransitionThumbnail::setDirection(const QString& direction) {
    if (direction_ == direction) return;
    direction_ = direction;
    redraw();
}

void TransitionThumbnail::setColor(const QString& color) {
    if (color_ == color) return;
    color_ = color;
    redraw();
}

QSize TransitionThumbnail::sizeHint() const { return {88, heightForWidth(88)}; }

// A picture of 8 by 5 with a margin of 2 on each side, then the label. For a width of 88 the
// picture is 84 wide and 52.5 high, rounded to 53, which gives 57 plus the font height plus 6.
int TransitionThumbnail::heightForWidth(int width) const {
    return int(std::round((width - 4) * 5.0 / 8.0)) + 4 + fontMetrics().height() + 6;
}

// Uses the same margin and rounding as heightForWidth(); if the two drift apart, the label below
// loses its room. The margin of 2 is where the selection ring goes.
QRect TransitionThumbnail::pictureBox() const {
    const int w = width() - 4;
    return QRect(2, 2, w, int(std::round(w * 5.0 / 8.0)));
}

void TransitionThumbnail::redraw() {
    // "none" has no picture. The null image tells paintEvent to draw the type's icon, and the
    // empty backdrop makes it fall back to the muted colour.
    if (type_.value == QStringLiteral("none")) {
        picture_ = {};
        backdrop_.reset();
    } else {
        const int scale = thumbnailPixelScale(devicePixelRatioF());
        TransitionThumbnailFrame frame = drawTransitionThumbnail(type_.value, direction_, color_, progress_, scale, pool_);
        picture_ = std::move(frame.image);
        backdrop_ = frame.backdrop;
    }
    update();
}

// An equal value is dropped, so a timer tick that does not move the progress costs no drawing.
void TransitionThumbnail::setProgress(double progress) {
    if (progress_ == progress) return;
    progress_ = progress;
    redraw();
}

// Pointer and focus both come here. The check for an active timer keeps the second one from
// setting the clock back to zero in the middle of a loop. since_ must start before step(), which
// reads it; calling step() directly shows the first frame without waiting for the timer.
void TransitionThumbnail::startLoop() {
    if (transitionThumbnailsReducedMotion() || type_.value == QStringLiteral("none") || timer_.isActive()) return;
    since_.start();
    timer_.start();
    step();
}

// The loop ends only when neither pointer nor focus holds it: a focused thumbnail keeps moving
// after the pointer leaves. leaveEvent must therefore clear hovered_ before calling this.
void TransitionThumbnail::stopLoop() {
    if (hovered_ || hasFocus()) return;
    timer_.stop();
    setProgress(thumbnailRestingProgress(type_.value));
}

// Progress follows the time passed, not the number of ticks, so late ticks skip ahead and do not
// slow the loop.
void TransitionThumbnail::step() { setProgress(thumbnailHoverProgress(double(since_.elapsed()))); }

void TransitionThumbnail::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    startLoop();
}

void TransitionThumbnail::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    stopLoop();
}

void TransitionThumbnail::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    startLoop();
}

void TransitionThumbnail::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    stopLoop();
}

void TransitionThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeVariables& theme = currentTheme();
    const QRect box = pictureBox();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), 6, 6);
    p.fillPath(clip, backdrop_ ? QColor(*backdrop_) : theme.muted);
    if (picture_.isNull()) {
        const int side = 22;
        transitionTypeIcon(type_.value)
            .paint(&p, QRect(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                   Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else {
        // The rounded clip is for the picture alone. Without the restore it would also cut off the
        // ring and the label drawn after it.
        p.save();
        p.setClipPath(clip);
        p.drawImage(QRectF(box), picture_);
        p.restore();
    }
    // Selection wins over focus, and focus over hover. The selection ring fills the margin
    // exactly: the box starts at 2, the ring's path at 1, and a pen of 2 covers 0 to 2. Its radius
    // grows by the same 1, from 6 to 7.
    if (isChecked()) {
        p.setPen(QPen(theme.primary, 2));
        p.drawRoundedRect(QRectF(box).adjusted(-1, -1, 1, 1), 7, 7);
    } else if (showsFocusRing(this) || underMouse()) {
        p.setPen(QPen(showsFocusRing(this) ? theme.ring : theme.border, 1));
        p.drawRoundedRect(QRectF(box).adjusted(-0.5, -0.5, 0.5, 0.5), 6.5, 6.5);
    }
    QFont font = p.font();
    font.setPixelSize(11);
    // The weight is set before the text is measured, since heavier letters are wider and the
    // shortening must fit what is drawn.
    if (isChecked()) font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(isChecked() ? theme.foreground : theme.mutedForeground);
    const QRect label(0, box.bottom() + 4, width(), height() - box.bottom() - 4);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(type_.label, Qt::ElideRight, width()));
}

// ---------------------------------------------------------------- TransitionPanel

TransitionPanel::TransitionPanel(Editor& editor, QString frameId, QWidget* parent)
    : QWidget(parent), editor_(editor), frameId_(std::move(frameId)) {
    setSlot(this, "transition-panel");
    setAccessibleName(QStringLiteral("Transition"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 16);
    box->setSpacing(12);

    // Header.
    const properties::BackHeader header = properties::makeBackHeader(this, [this] { editor_.ui().closeTransition(); });
    header.title->setText(QStringLiteral("Transition"));
    setSlot(header.title, "transition-panel-title");
    // Left empty here; refresh() fills it with the names of the two frames.
    route_ = header.subtitle;
    box->addLayout(header.row);

    // Grid of types.
    grid_ = new QWidget(this);
    grid_->setAccessibleName(QStringLiteral("Transition types"));
    gridBox_ = new QGridLayout(grid_);
    gridBox_->setContentsMargins(0, 0, 0, 0);
    gridBox_->setHorizontalSpacing(8);
    gridBox_->setVerticalSpacing(10);
    // The three columns share the width equally. The count must match the 3 used to place
    // thumbnails in rebuildGrid().
    for (int c = 0; c < 3; ++c) gridBox_->setColumnStretch(c, 1);
    box->addWidget(grid_);
    more_ = new Button(QStringLiteral("More transitions"), ButtonVariant::Ghost, ButtonSize::Sm, this);
    more_->setAccessibleName(QStringLiteral("More transitions"));
    more_->setCheckable(true);
    connect(more_, &QPushButton::clicked, this, [this] {
        // refresh() has to follow rebuildGrid(), because new thumbnails do not yet know the
        // selected type, the direction or the colour.
        moreOpen_ = !moreOpen_;
        rebuildGrid();
        refresh();
    });
    box->addWidget(more_, 0, Qt::AlignLeft);

    // Controls of a transition that is not "none".
    controls_ = new QWidget(this);
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(12);

    directionBox_ = new QWidget(controls_);
    directionLayout_ = new QVBoxLayout(directionBox_);
    directionLayout_->setContentsMargins(0, 0, 0, 0);
    directionLayout_->setSpacing(6);
    directionLayout_->addWidget(fieldLabel(QStringLiteral("Direction"), directionBox_));
    controls->addWidget(directionBox_);

    colorBox_ = new QWidget(controls_);
    {
        auto* l = new QVBoxLayout(colorBox_);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(fieldLabel(QStringLiteral("Color"), colorBox_));
        color_ = new properties::ColorField(properties::controlContext(editor_), colorBox_);
        color_->setAriaLabel(QStringLiteral("Transition color"));
        l->addWidget(color_);
        color_->onChange = [this](const QString& color) {
            // refresh() sets this field too. Without the guard, a callback set off by that would
            // write the shown value back into the project as if a person had chosen it. The
            // duration, easing and direction callbacks need it for the same reason.
            if (updating_) return;
            model::TransitionPatch patch;
            patch.color = color;
            change(patch, true);
        };
    }
    controls->addWidget(colorBox_);

    auto* durationBox = new QWidget(controls_);
    {
        auto* l = new QVBoxLayout(durationBox);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(fieldLabel(QStringLiteral("Duration"), durationBox));
        duration_ = new properties::SliderField(QStringLiteral("s"), 0.1, 5, durationBox);
        duration_->setAriaLabel(QStringLiteral("Transition duration"));
        duration_->setStep(0.1);
        duration_->setPrecision(1);
        duration_->setSuffix(QStringLiteral("s"));
        duration_->setTransactionStore(&editor_.project());
        duration_->onChange = [this](double seconds) {
            if (updating_) return;
            model::TransitionPatch patch;
            // The field works in seconds and the project in milliseconds. Rounding gives a whole
            // number, so 0.3 s is stored as 300 whatever the multiplication leaves behind.
            patch.durationMs = base::roundHalfUp(seconds * 1000);
            // A drag can send many values in a row, so this edit does not restart the preview for
            // each of them.
            change(patch, false);
        };
        l->addWidget(duration_);
        note_ = new QLabel(durationBox);
        note_->setWordWrap(true);
        note_->setForegroundRole(QPalette::PlaceholderText);
        QFont noteFont = note_->font();
        noteFont.setPixelSize(11);
        note_->setFont(noteFont);
        l->addWidget(note_);
    }
    controls->addWidget(durationBox);

    auto* easingBox = new QWidget(controls_);
    {
        auto* l = new QVBoxLayout(easingBox);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(6);
        l->addWidget(fieldLabel(QStringLiteral("Easing"), easingBox));
        // Its select is named "Transition easing"; transitions take no springs.
        easing_ = new animation::EasingPicker(QStringLiteral("Transition"), &editor_.project(), false, easingBox);
        l->addWidget(easing_);
        easing_->onChange = [this](const model::Easing& easing) {
            if (updating_) return;
            model::TransitionPatch patch;
            patch.easing = easing;
            change(patch, false);
        };
    }
    controls->addWidget(easingBox);

    replay_ = new Button(QStringLiteral("Replay"), ButtonVariant::Outline, ButtonSize::Sm, controls_);
    replay_->setAccessibleName(QStringLiteral("Replay"));
    replay_->setIcon(outlineIcon(QStringLiteral("RotateCcw")));
    connect(replay_, &QPushButton::clicked, this, [this] { playPreview(); });
    controls->addWidget(replay_, 0, Qt::AlignLeft);
    box->addWidget(controls_);

    apply_ = new Button(QStringLiteral("Apply between all frames"), ButtonVariant::Secondary, ButtonSize::Sm, this);
    apply_->setAccessibleName(QStringLiteral("Apply between all frames"));
    connect(apply_, &QPushButton::clicked, this, [this] {
        // The old project is held from before the edit, because the number in the toast comes from
        // comparing it with the new one.
        const model::ProjectPtr before = editor_.project().project();
        model::applyTransitionToAll(editor_.project(), frameId_);
        editor_.toasts().success(appliedToAllToast(changedTransitions(*before, *editor_.project().project())));
    });
    box->addWidget(apply_);
    box->addStretch(1);

    // Decided before the grid is built, which reads moreOpen_. If the frame is already gone,
    // moreOpen_ keeps the value it has.
    if (const int index = frameIndex(); index >= 0)
        moreOpen_ = transitionMoreStartsOpen(editor_.project().project()->frames[size_t(index)]->transitionOut.type);
    rebuildGrid();
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    refresh();
}

TransitionPanel::~TransitionPanel() { retire(); }

// Acts once. The preview is shared through the editor's context, so a panel that was retired
// earlier and is deleted later must not stop a preview that something else has started since.
void TransitionPanel::retire() {
    if (retired_) return;
    retired_ = true;
    editor_.context().transitionPreview().stop();
}

// Searches by id on each call and gives -1 when the frame no longer exists, which callers must
// check before using it as an index.
int TransitionPanel::frameIndex() const {
    const auto& frames = editor_.project().project()->frames;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i]->id == frameId_) return int(i);
    return -1;
}

void TransitionPanel::rebuildGrid() {
    for (TransitionThumbnail* t : std::as_const(thumbnails_)) {
        // deleteLater() keeps the old thumbnails alive until control is back in the event loop, so
        // they are taken out of the layout and hidden first; otherwise they would still show among
        // the new ones.
        gridBox_->removeWidget(t);
        t->hide();
        t->deleteLater();
    }
    thumbnails_.clear();
    int i = 0;
    for (const model::TransitionTypeInfo& type : transitionGridTypes(moreOpen_)) {
        auto* thumb = new TransitionThumbnail(type, grid_);
        // The value is copied into the lambda, since `type` is only a reference for this turn of
        // the loop.
        connect(thumb, &QAbstractButton::clicked, this, [this, value = type.value] {
            model::TransitionPatch patch;
            patch.type = value;
            change(patch, true);
        });
        // Fills the rows from the left: the fifth thumbnail, i = 4, lands in row 1, column 1,
        // counted from zero.
        gridBox_->addWidget(thumb, i / 3, i % 3);
        thumbnails_.push_back(thumb);
        ++i;
    }
    // The click has already flipped the button's own check; setting it from moreOpen_ keeps that
    // member the one that decides.
    more_->setChecked(moreOpen_);
    more_->setIcon(glyphIcon(moreOpen_ ? Glyph::ChevronUp : Glyph::ChevronDown), IconPosition::Trailing);
    more_->setAccessibleDescription(moreOpen_ ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    more_->setProperty("expanded", moreOpen_);
}

void TransitionPanel::rebuildDirections(const model::TransitionTypeInfo& type) {
    // Keeping a group whose list still fits matters beyond saving work. A direction edit can lead
    // back here through refresh() while the group is still sending valueChanged, and deleting it
    // then would pull it away under its own signal. This holds as long as such an edit leaves the
    // list of directions the same.
    if (directions_ && directionValues_ == type.directions) return;
    delete directions_;
    directions_ = nullptr;
    directionValues_ = type.directions;
    // A type without directions leaves directions_ null, so users of the pointer have to test it.
    if (type.directions.isEmpty()) return;
    directions_ = new ToggleGroup(ToggleGroup::Single, directionBox_);
    directions_->setAccessibleName(QStringLiteral("Transition direction"));
    directions_->setVariant(ToggleVariant::Outline);
    directions_->setSize(ToggleSize::Sm);
    for (const QString& d : type.directions) {
        ToggleGroupItem* item = directions_->addItem(d, QString());
        item->setIcon(outlineIcon(transitionDirectionIconName(d)));
        item->setAccessibleName(transitionDirectionName(d));
        new Tooltip(item, transitionDirectionName(d));
    }
    connect(directions_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        if (updating_) return;
        // An empty value means the chosen direction was pressed again. Nothing is stored, and the
        // refresh() below puts the mark back.
        if (!value.isEmpty()) {
            model::TransitionPatch patch;
            patch.direction = value;
            change(patch, true);
        }
        refresh();
    });
    directionLayout_->addWidget(directions_, 0, Qt::AlignLeft);
}

void TransitionPanel::change(const model::TransitionPatch& patch, bool replay) {
    if (retired_) return;
    model::setFrameTransition(editor_.project(), frameId_, patch);
    // The preview comes after the edit, because playPreview() reads the project again and would
    // otherwise show the old transition.
    if (replay) playPreview();
}

void TransitionPanel::playPreview() {
    const int index = frameIndex();
    if (index < 0) return;
    const model::ProjectPtr project = editor_.project().project();
    engine::TransitionPreview& preview = editor_.context().transitionPreview();
    // Choosing "none" leaves nothing to play, but a preview of the former type may still be
    // running and has to end.
    if (transitionValues(project->frames[size_t(index)]->transitionOut).type == QStringLiteral("none")) {
        preview.stop();
        return;
    }
    // The timeline is built from the same project the index was looked up in, so the two agree.
    preview.play(engine::playbackTimeline(project), index);
}

void TransitionPanel::refresh() {
    if (retired_) return;
    const model::ProjectPtr project = editor_.project().project();
    const int index = frameIndex();
    // A transition needs a frame after it. Of three frames, index 1 passes since 2 < 3, while
    // index 2 is the last and closes the panel. A deleted frame, index -1, ends here too, before
    // it can be used as an index.
    if (index < 0 || index + 1 >= int(project->frames.size())) {
        // The right panel takes this panel down when the transition closes.
        editor_.ui().closeTransition();
        return;
    }
    // Both references point into the project held by the local pointer above, so that pointer must
    // stay until the method ends, even if the editor moves on to a newer project.
    const model::Frame& frame = *project->frames[size_t(index)];
    const model::Frame& next = *project->frames[size_t(index) + 1];
    const TransitionValues v = transitionValues(frame.transitionOut);
    const model::TransitionTypeInfo& type = model::getTransitionType(v.type);

    // Stays set until the last line. A return added in between would leave it true, and the fields
    // would ignore edits from then on.
    updating_ = true;
    route_->setText(frame.name + QStringLiteral(" → ") + next.name);
    for (TransitionThumbnail* t : std::as_const(thumbnails_)) {
        t->setSelected(t->type().value == v.type);
        t->setDirection(v.direction);
        t->setColor(v.color);
    }
    const bool none = v.type == QStringLiteral("none");
    controls_->setVisible(!none);
    // Comes before the direction is set below, since it may replace the group or leave none at
    // all.
    rebuildDirections(type);
    directionBox_->setVisible(!type.directions.isEmpty());
    if (directions_) directions_->setValue(v.direction);
    colorBox_->setVisible(type.usesColor);
    color_->setValue(v.color);
    duration_->setValue(v.durationMs / 1000);
    const std::optional<QString> note = transitionOverlapNote(*project, index);
    note_->setVisible(note.has_value());
    note_->setText(note.value_or(QString()));
    // A transition without its own easing shows the default one. The default is dereferenced
    // unchecked, so defaultTransition() must always carry an easing.
    const model::Easing easing = frame.transitionOut.easing.value_or(*model::defaultTransition().easing);
    easing_->setValue(easing);
    apply_->setVisible(showsApplyToAllFrames(*project));
    updating_ = false;
}

// ---------------------------------------------------------------- TransitionSummary

TransitionSummary::TransitionSummary(Editor& editor, QString frameId, QWidget* parent)
    : QWidget(parent), editor_(editor), frameId_(std::move(frameId)) {
    setSlot(this, "transition-summary");
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    // Stored under a wider type; refresh() casts it back, so nothing but a PaintedIcon may be put
    // here.
    icon_ = new PaintedIcon(16, this);
    box->addWidget(icon_);
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    // Plain text keeps the label from reading markup into a line that happens to look like it.
    text_->setTextFormat(Qt::PlainText);
    box->addWidget(text_, 1);
    edit_ = new Button(QStringLiteral("Edit transition"), ButtonVariant::Outline, ButtonSize::Xs, this);
    edit_->setAccessibleName(QStringLiteral("Edit transition"));
    connect(edit_, &QPushButton::clicked, this, [this] { editor_.ui().openTransition(frameId_); });
    box->addWidget(edit_);
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    refresh();
}

void TransitionSummary::refresh() {
    const model::ProjectPtr project = editor_.project().project();
    int index = -1;
    for (size_t i = 0; i < project->frames.size(); ++i)
        if (project->frames[i]->id == frameId_) index = int(i);
    // A frame that is gone counts as the last one, so its index is never used. With a single
    // frame, index 0 gives 1 >= 1, and the icon and the button are hidden.
    const bool last = index < 0 || index + 1 >= int(project->frames.size());
    icon_->setVisible(!last);
    edit_->setVisible(!last);
    if (last) {
        text_->setForegroundRole(QPalette::PlaceholderText);
        text_->setText(QString::fromUtf8(kLastFrameTransitionText));
        return;
    }
    const model::FrameTransition& transition = project->frames[size_t(index)]->transitionOut;
    // The role is set in both branches, because a last frame stops being last when another is
    // added after it, and the muted colour would otherwise stay.
    text_->setForegroundRole(QPalette::WindowText);
    text_->setText(transitionSummaryLine(transition));
    static_cast<PaintedIcon*>(icon_)->setIcon(transitionTypeIcon(transitionValues(transition).type));
}

}  // namespace tovasco::ui
