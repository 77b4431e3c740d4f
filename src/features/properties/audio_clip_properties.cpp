/*
 * Builds the properties panel for a single audio clip and keeps it in step with the project. Data
 * goes round in a loop: a control turns its value into model units and sends an edit for the clip
 * id, and change notifications from the project, UI state and asset store lead back to refresh(),
 * which rewrites the widgets from the stored clip. The panel holds the id rather than a clip
 * pointer, so handlers look the clip up when they need it. Beat detection finishes through a
 * callback that may come after the panel is gone.
 */
#include "features/properties/audio_clip_properties.h"

#include "base/numbers.h"
#include "document/audio_clips.h"
#include "document/audio_clips_store.h"
#include "document/history.h"
#include "features/properties/number_field.h"
#include "features/properties/right_panel_icons.h"
#include "features/properties/section.h"
#include "media/beats.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tovasco::ui {

namespace {

QLabel* smallLabel(const QString& text, QWidget* parent, bool muted = true) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    // Muted text takes its colour from a palette role instead of a fixed value, so it follows the
    // active theme.
    if (muted) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}


}  // namespace

// The editor is held by reference and must outlive the panel. Controls are created first, then the
// change subscriptions, because refresh() writes to nearly all of the widgets without null checks.
AudioClipInspector::AudioClipInspector(Editor& editor, QString clipId, QWidget* parent)
    : QWidget(parent), editor_(editor), clipId_(std::move(clipId)) {
    setSlot(this, "audio-clip-inspector");
    setAccessibleName(QStringLiteral("Audio clip"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    section_ = new properties::PropertiesSection(QStringLiteral("Audio clip"), &editor_.localStorage(), this);
    outer->addWidget(section_);
    outer->addStretch(1);
    QVBoxLayout* box = section_->body();
    box->setSpacing(12);

    // Going back just clears the audio clip selection in the UI state; the project is not edited.
    const properties::BackHeader header =
        properties::makeBackHeader(this, [this] { editor_.ui().selectAudioClip(std::nullopt); });
    name_ = header.title;
    lane_ = header.subtitle;
    box->addLayout(header.row);

    auto* times = new QHBoxLayout();
    times->setSpacing(8);
    start_ = new properties::NumberField(QStringLiteral("⏱"), this);
    start_->setAriaLabel(QStringLiteral("Start"));
    start_->setMin(0);
    start_->setStep(0.1);
    start_->setScrubStep(0.02);
    start_->setPrecision(2);
    start_->setSuffix(QStringLiteral("s"));
    start_->setTransactionStore(&editor_.project());
    // The field works in seconds and the model in milliseconds, so 1.25 becomes 1250. Once
    // retired_ is set, late edits from the field are dropped.
    start_->onChange = [this](double seconds) {
        if (!retired_) commands().moveAudioClipStart(clipId_, seconds * 1000);
    };
    times->addWidget(fieldRow(QStringLiteral("Start"), start_), 1);
    length_ = new properties::NumberField(QStringLiteral("↔"), this);
    length_->setAriaLabel(QStringLiteral("Length"));
    length_->setMin(0.1);
    length_->setStep(0.1);
    length_->setScrubStep(0.02);
    length_->setPrecision(2);
    length_->setSuffix(QStringLiteral("s"));
    length_->setTransactionStore(&editor_.project());
    // Length is applied as a trim of the end edge, so the typed value must become an absolute end
    // time. With a start of 2000 ms, a length of 3 s gives an end of 5000 ms. The clip is read at
    // the time of the edit so that its current start is used.
    length_->onChange = [this](double seconds) {
        const model::AudioClip* c = clip();
        if (c && !retired_) commands().trimAudioClip(clipId_, model::TrimEdge::End, c->startMs + seconds * 1000);
    };
    times->addWidget(fieldRow(QStringLiteral("Length"), length_), 1);
    box->addLayout(times);

    volume_ = new properties::SliderField(QStringLiteral("%"), 0, 100, this);
    volume_->setAriaLabel(QStringLiteral("Volume"));
    volume_->setStep(1);
    volume_->setPrecision(0);
    volume_->setTransactionStore(&editor_.project());
    // The slider shows 0 to 100 while the clip stores a fraction, so 75 is sent as 0.75. Only
    // volume is filled in the change set.
    volume_->onChange = [this](double percent) {
        if (retired_) return;
        model::AudioClipChanges changes;
        changes.volume = percent / 100;
        commands().updateAudioClip(clipId_, changes);
    };
    box->addWidget(fieldRow(QStringLiteral("Volume"), volume_));
    // The fade sliders get a container of their own so that rebuildFades() can empty and refill it
    // without disturbing the order of the rows around it.
    fadeBox_ = new QWidget(this);
    auto* fades = new QVBoxLayout(fadeBox_);
    fades->setContentsMargins(0, 0, 0, 0);
    fades->setSpacing(12);
    box->addWidget(fadeBox_);

    mute_ = new Button(QStringLiteral("Mute clip"), ButtonVariant::Outline, ButtonSize::Sm, this);
    mute_->setAccessibleName(QStringLiteral("Mute clip"));
    mute_->setCheckable(true);
    new Tooltip(mute_, QStringLiteral("Mute clip"));
    // The new state is the opposite of the stored flag, not the button's checked state, which Qt
    // has already toggled by the time clicked fires. refresh() then sets the button from the
    // model.
    connect(mute_, &QPushButton::clicked, this, [this] {
        const model::AudioClip* c = clip();
        if (!c) return;
        model::AudioClipChanges changes;
        changes.muted = !c->muted;
        commands().updateAudioClip(clipId_, changes);
    });
    box->addWidget(mute_, 0, Qt::AlignLeft);

    // Beats.
    auto* beats = new QWidget(this);
    auto* beatBox = new QVBoxLayout(beats);
    beatBox->setContentsMargins(0, 0, 0, 0);
    beatBox->setSpacing(6);
    auto* beatTitle = smallLabel(QStringLiteral("Beats"), beats, false);
    beatTitle->setAccessibleName(QStringLiteral("Beats"));
    beatBox->addWidget(beatTitle);
    beatStatus_ = smallLabel(QString(), beats);
    beatBox->addWidget(beatStatus_);
    auto* beatButtons = new QHBoxLayout();
    beatButtons->setSpacing(6);
    detect_ = new Button(QStringLiteral("Detect beats"), ButtonVariant::Outline, ButtonSize::Sm, beats);
    connect(detect_, &QPushButton::clicked, this, [this] { detectBeats(); });
    beatButtons->addWidget(detect_);
    clearBeats_ = new Button(QStringLiteral("Clear beats"), ButtonVariant::Ghost, ButtonSize::Sm, beats);
    clearBeats_->setAccessibleName(QStringLiteral("Clear beats"));
    connect(clearBeats_, &QPushButton::clicked, this, [this] { engine::clearClipBeats(editor_.project(), clipId_); });
    beatButtons->addWidget(clearBeats_);
    beatButtons->addStretch(1);
    beatBox->addLayout(beatButtons);
    snap_ = new QCheckBox(QStringLiteral("Snap timeline drags to beats"), beats);
    snap_->setAccessibleName(QStringLiteral("Snap timeline drags to beats"));
    // Snapping is an editor-wide UI setting, not a property of this clip.
    connect(snap_, &QCheckBox::toggled, this, [this](bool on) { editor_.ui().setSnapToBeats(on); });
    beatBox->addWidget(snap_);
    box->addWidget(beats);

    // Actions.
    auto* actions = new ButtonGroup(this);
    actions->setAccessibleName(QStringLiteral("Clip actions"));
    duplicate_ = new Button(QStringLiteral("Duplicate"), ButtonVariant::Outline, ButtonSize::Sm, actions);
    duplicate_->setAccessibleName(QStringLiteral("Duplicate"));
    duplicate_->setIcon(outlineIcon(QStringLiteral("Copy")));
    new Tooltip(duplicate_, QStringLiteral("Duplicate clip"));
    delete_ = new Button(QStringLiteral("Delete"), ButtonVariant::Outline, ButtonSize::Sm, actions);
    delete_->setAccessibleName(QStringLiteral("Delete"));
    delete_->setIcon(outlineIcon(QStringLiteral("Trash2")));
    new Tooltip(delete_, QStringLiteral("Delete clip"));
    actions->addButton(duplicate_);
    actions->addButton(delete_);
    connect(duplicate_, &QPushButton::clicked, this, [this] { commands().duplicateAudioClip(clipId_); });
    connect(delete_, &QPushButton::clicked, this, [this] { commands().deleteAudioClip(clipId_); });
    box->addWidget(actions, 0, Qt::AlignLeft);
    box->addStretch(1);

    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor_.assets().changed.connect(this, [this] { refresh(); });
    // Fills the controls at once, since the subscriptions above run only on later changes.
    refresh();
}

AudioClipInspector::~AudioClipInspector() = default;

// Searches the current project by id on each call. Callers must handle null, and should fetch the
// clip again after an edit instead of keeping the pointer.
const model::AudioClip* AudioClipInspector::clip() const {
    return model::audioClipById(*editor_.project().project(), clipId_);
}

// Builds a command object on demand. Its asset lookup captures the store pointer rather than the
// panel, and reports a missing asset as nullopt.
model::AudioClipCommands AudioClipInspector::commands() const {
    engine::AssetStore* assets = &editor_.assets();
    return model::AudioClipCommands(editor_.project(), editor_.ui(),
                                    [assets](const QString& id) -> std::optional<model::AudioAssetInfo> {
                                        const engine::AudioAssetPtr a = assets->getAudioAsset(id);
                                        if (!a) return std::nullopt;
                                        return model::AudioAssetInfo{a->id, a->name, a->durationMs};
                                    });
}

// Stricter than the check in refresh() that picks the subtitle: the asset must exist and also have
// its audio buffer, which beat analysis reads.
bool AudioClipInspector::hasSound() const {
    const model::AudioClip* c = clip();
    if (!c) return false;
    const engine::AudioAssetPtr a = editor_.assets().getAudioAsset(c->assetId);
    return a && a->buffer;
}

QWidget* AudioClipInspector::fieldRow(const QString& name, QWidget* field) {
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(smallLabel(name, w));
    // The row becomes the field's Qt parent, so deleting the row also deletes the field.
    // rebuildFades() relies on this.
    field->setParent(w);
    l->addWidget(field);
    return w;
}

// A slider's range is given at construction, so a new limit means new sliders. refresh() calls
// this on every update, including those caused by dragging a fade; the early return keeps the
// slider in use alive while the limit is unchanged. Testing fadeIn_ makes the first call build
// them.
void AudioClipInspector::rebuildFades(double maxFadeMs) {
    if (fadeMaxMs_ == maxFadeMs && fadeIn_) return;
    fadeMaxMs_ = maxFadeMs;
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The row is hidden at once and deleted later, because this can run inside a callback from one
    // of its own sliders.
    while (QLayoutItem* item = fadeBox_->layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto make = [this, maxFadeMs](const QString& name, bool in) {
        // The floor of 0.1 s keeps the range from being empty. A limit of 5000 ms gives 0 to 5 s;
        // a limit of 0 gives 0 to 0.1 s, with the slider disabled below.
        auto* field = new properties::SliderField(QStringLiteral("s"), 0, std::max(0.1, maxFadeMs / 1000), fadeBox_);
        field->setAriaLabel(name);
        field->setStep(0.1);
        field->setPrecision(1);
        field->setTransactionStore(&editor_.project());
        field->setEnabled(maxFadeMs > 0);
        field->onChange = [this, in](double seconds) {
            if (retired_) return;
            model::AudioClipChanges changes;
            (in ? changes.fadeInMs : changes.fadeOutMs) = seconds * 1000;
            commands().updateAudioClip(clipId_, changes);
        };
        fadeBox_->layout()->addWidget(fieldRow(name, field));
        return field;
    };
    fadeIn_ = make(QStringLiteral("Fade in"), true);
    fadeOut_ = make(QStringLiteral("Fade out"), false);
}

// Does nothing while a run is in progress or when there is no buffer to analyse. The flag is set
// before refresh() so that the button shows the busy text and is disabled straight away.
void AudioClipInspector::detectBeats() {
    if (detecting_ || !hasSound()) return;
    detecting_ = true;
    refresh();
    engine::AssetStore* assets = &editor_.assets();
    // Becomes null when the panel is destroyed, which the completion callback checks before
    // touching it.
    QPointer<AudioClipInspector> self(this);
    engine::analyzeClipBeats(
        editor_.project(), editor_.window() ? static_cast<QObject*>(editor_.window()) : static_cast<QObject*>(&editor_),
        clipId_,
        [assets](const QString& assetId) -> engine::AudioBufferPtr {
            const engine::AudioAssetPtr a = assets->getAudioAsset(assetId);
            return a ? a->buffer : nullptr;
        },
        [self, toasts = &editor_.toasts()](std::optional<engine::BeatAnalysis> result) {
            if (result && result->beats.empty()) toasts->info(QStringLiteral("No clear beat found in this sound."));
            if (self) {
                self->detecting_ = false;
                self->refresh();
            }
        });
}

// Copies the stored clip into the widgets. If the clip can no longer be found, the last shown
// values stay in place.
void AudioClipInspector::refresh() {
    if (retired_) return;
    const model::AudioClip* c = clip();
    if (!c) return;
    const bool sound = editor_.assets().getAudioAsset(c->assetId) != nullptr;
    name_->setText(c->name);
    // Lanes count from zero in the model and from one on screen, so lane 0 reads "Audio lane 1".
    lane_->setText(sound ? QStringLiteral("Audio lane %1").arg(int(c->lane) + 1)
                         : QStringLiteral("The sound file was deleted. This clip is silent."));
    start_->setValue(c->startMs / 1000);
    length_->setValue(c->durationMs / 1000);
    // Rounding hides floating-point noise: 0.07 times 100 is slightly above 7 and shows as 7.
    volume_->setValue(base::roundHalfUp(c->volume * 100));
    // Must run before the two fade values are set, as it may replace the sliders that fadeIn_ and
    // fadeOut_ point to.
    rebuildFades(model::maxFadeMs(c->durationMs));
    fadeIn_->setValue(c->fadeInMs / 1000);
    fadeOut_->setValue(c->fadeOutMs / 1000);

    mute_->setChecked(c->muted);
    mute_->setText(c->muted ? QStringLiteral("Muted") : QStringLiteral("Mute clip"));
    mute_->setIcon(outlineIcon(c->muted ? QStringLiteral("VolumeX") : QStringLiteral("Volume2")));

    const bool hasBeats = c->beats.has_value();
    beatStatus_->setVisible(hasBeats);
    if (hasBeats) {
        const size_t count = engine::clipBeatTimes(*c).size();
        QString status;
        // The tempo is optional. With 119.6 and 8 beats the text is "120 BPM · 8 beats in this
        // clip"; without a tempo it starts at the count.
        if (c->bpm) status = QString::number(int(base::roundHalfUp(*c->bpm))) + QStringLiteral(" BPM · ");
        status += QString::number(count) + (count == 1 ? QStringLiteral(" beat") : QStringLiteral(" beats")) +
                  QStringLiteral(" in this clip");
        beatStatus_->setText(status);
    }
    const QString detectText = detecting_ ? QStringLiteral("Listening…")
                                          : (hasBeats ? QStringLiteral("Detect again") : QStringLiteral("Detect beats"));
    detect_->setText(detectText);
    detect_->setAccessibleName(hasBeats ? QStringLiteral("Detect again") : QStringLiteral("Detect beats"));
    detect_->setEnabled(!detecting_ && hasSound());
    clearBeats_->setVisible(hasBeats);
    // Without the blocker, setChecked() would emit toggled and write the setting back to the UI
    // state from inside its own update.
    const QSignalBlocker block(snap_);
    snap_->setChecked(editor_.ui().state().snapToBeats);
}

}  // namespace tovasco::ui
