/*
 * Fills a form for one audio clip and turns its edits into document commands. The constructor
 * builds the widgets, connects them and then listens to project, UI and asset changes, each of
 * which runs refresh() to copy the current state back into the widgets. The clip is looked up by
 * id whenever it is needed, so a clip that has gone simply makes the handlers return. A slider
 * drag holds a transaction open from its first change to its commit, and while it is open
 * refresh() leaves that slider's position alone. Beat detection ends in a callback that may
 * outlive the widget.
 */
#include "features/inspector/audio_clip_inspector.h"

#include "base/numbers.h"
#include "document/audio_clips.h"
#include "document/audio_clips_store.h"
#include "document/history.h"
#include "features/inspector/right_panel_icons.h"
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

// Muted text uses a palette role instead of a fixed colour, so it follows the palette of the
// widget it sits in.
QLabel* smallLabel(const QString& text, QWidget* parent, bool muted = true) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    if (muted) label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Takes milliseconds and shows seconds, so 1500 is formatted as 1.5 with the given number of
// decimals. No unit is added: the number fields have a separate "s" label, and the fade rows
// append their own.
QString secondsText(double ms, int digits) {
    return QString::fromStdString(base::toFixed(ms / 1000, digits));
}

}  // namespace

AudioClipInspector::AudioClipInspector(Editor& editor, QString clipId, QWidget* parent)
    : QWidget(parent), editor_(editor), clipId_(std::move(clipId)) {
    setSlot(this, "audio-clip-inspector");
    setAccessibleName(QStringLiteral("Audio clip"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 8, 12, 16);
    box->setSpacing(12);

    auto* section = smallLabel(QStringLiteral("Audio clip"), this, false);
    QFont sectionFont = section->font();
    sectionFont.setPixelSize(12);
    sectionFont.setWeight(QFont::DemiBold);
    section->setFont(sectionFont);
    box->addWidget(section);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* back = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, this);
    back->setIcon(outlineIcon(QStringLiteral("ChevronLeft")));
    back->setAccessibleName(QStringLiteral("Back to properties"));
    new Tooltip(back, QStringLiteral("Back to properties"));
    // Going back just clears the clip selection in the UI state; the widget does not close or
    // delete itself.
    connect(back, &QPushButton::clicked, this, [this] { editor_.ui().selectAudioClip(std::nullopt); });
    header->addWidget(back, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    name_ = new QLabel(this);
    // Clip names are free text. Without this, QLabel would guess the format and render a name such
    // as <b>x</b> as bold markup.
    name_->setTextFormat(Qt::PlainText);
    QFont nameFont = name_->font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    titles->addWidget(name_);
    lane_ = new QLabel(this);
    lane_->setWordWrap(true);
    lane_->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(lane_);
    header->addLayout(titles, 1);
    box->addLayout(header);

    auto* times = new QHBoxLayout();
    times->setSpacing(8);
    // numberRow() stores the new field in the member passed by reference. commitNumber() later
    // compares against start_ to tell the two fields apart.
    times->addWidget(numberRow(QStringLiteral("⏱"), QStringLiteral("Start"), start_), 1);
    times->addWidget(numberRow(QStringLiteral("↔"), QStringLiteral("Length"), length_), 1);
    box->addLayout(times);

    box->addWidget(sliderRow(QStringLiteral("%"), QStringLiteral("Volume"), volume_));
    box->addWidget(sliderRow(QStringLiteral("s"), QStringLiteral("Fade in"), fadeIn_));
    box->addWidget(sliderRow(QStringLiteral("s"), QStringLiteral("Fade out"), fadeOut_));
    // Volume works in whole percent, so this replaces the 0 to 1 range and 0.1 step that
    // sliderRow() sets. The fades keep that step, and refresh() gives them their range from the
    // clip length.
    volume_.slider->setRange(0, 100);
    volume_.slider->setStep(1);

    mute_ = new Button(QStringLiteral("Mute"), ButtonVariant::Outline, ButtonSize::Sm, this);
    mute_->setAccessibleName(QStringLiteral("Mute clip"));
    mute_->setCheckable(true);
    new Tooltip(mute_, QStringLiteral("Mute clip"));
    // A checkable button has already flipped itself when clicked arrives, so the new value is
    // taken from the document and not from the button. refresh() can call setChecked() without
    // coming back here, because that does not emit clicked.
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

    // Subscribing and the first refresh come last: refresh() uses nearly every widget created
    // above, and the widget pointers have no initial value before that.
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor_.assets().changed.connect(this, [this] { refresh(); });
    refresh();
}

// Defined here because the header only forward-declares TransactionGuard, and destroying the
// unique_ptr in each SliderRow needs the complete type.
AudioClipInspector::~AudioClipInspector() = default;

// Returns null when the project has no clip with this id. The result refers to the current
// project, so fetch it again after an edit instead of storing it.
const model::AudioClip* AudioClipInspector::clip() const {
    return model::audioClipById(*editor_.project().project(), clipId_);
}

// Makes a fresh command object for each call. The lookup callback reduces a stored asset to its
// id, name and duration, and captures the asset store instead of this widget.
model::AudioClipCommands AudioClipInspector::commands() const {
    engine::AssetStore* assets = &editor_.assets();
    return model::AudioClipCommands(editor_.project(), editor_.ui(),
                                    [assets](const QString& id) -> std::optional<model::AudioAssetInfo> {
                                        const engine::AudioAssetPtr a = assets->getAudioAsset(id);
                                        if (!a) return std::nullopt;
                                        return model::AudioAssetInfo{a->id, a->name, a->durationMs};
                                    });
}

// Stricter than the check in refresh(): the asset must exist and its buffer must be present. An
// asset without a buffer still shows its lane, but beats cannot be detected on it.
bool AudioClipInspector::hasSound() const {
    const model::AudioClip* c = clip();
    if (!c) return false;
    const engine::AudioAssetPtr a = editor_.assets().getAudioAsset(c->assetId);
    return a && a->buffer;
}

QWidget* AudioClipInspector::numberRow(const QString& label, const QString& name, Input*& field) {
    auto* row = new QWidget(this);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* tag = smallLabel(label, row);
    tag->setToolTip(name);
    l->addWidget(tag);
    field = new Input(row);
    field->setAccessibleName(name);
    l->addWidget(field, 1);
    l->addWidget(smallLabel(QStringLiteral("s"), row));
    Input* f = field;
    // editingFinished comes on Enter or when focus leaves, so half-typed numbers never reach the
    // document.
    connect(field, &QLineEdit::editingFinished, this, [this, f] { commitNumber(f); });
    return row;
}

void AudioClipInspector::commitNumber(Input* field) {
    const model::AudioClip* c = clip();
    if (!c || retired_) return;
    bool ok = false;
    QString text = field->text().trimmed();
    // Accepts one trailing s in either case. "2.5 s" becomes "2.5 ", and the second trim leaves
    // 2.5.
    if (text.endsWith(u's', Qt::CaseInsensitive)) text.chop(1);
    const double seconds = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(seconds)) {
        const double value = base::roundTo(seconds, 2);
        // A negative start becomes 0 and a length below 0.1 s becomes 0.1 s. The trim command
        // takes the end as a time on the timeline, not a length: a clip starting at 2000 ms with
        // 1.5 typed gets its end at 3500 ms.
        if (field == start_)
            commands().moveAudioClipStart(clipId_, std::max(0.0, value) * 1000);
        else
            commands().trimAudioClip(clipId_, model::TrimEdge::End, c->startMs + std::max(0.1, value) * 1000);
    }
    // Runs for rejected input too, so the stored value replaces it once the field has no focus.
    refresh();
}

QWidget* AudioClipInspector::sliderRow(const QString& label, const QString& name, SliderRow& row) {
    auto* w = new QWidget(this);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(smallLabel(name, w));
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    row.slider = new Slider(w, {0}, 0, 1);
    row.slider->setStep(0.1);
    row.slider->setAccessibleName(name);
    line->addWidget(row.slider, 1);
    row.value = new QLabel(w);
    row.value->setMinimumWidth(40);
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.value->setAccessibleName(label);
    line->addWidget(row.value);
    l->addLayout(line);
    // The handlers keep the address of the SliderRow member, which lives as long as this widget.
    // sliderChanged() also uses that address to know which property to edit.
    SliderRow* r = &row;
    connect(row.slider, &Slider::valuesChanged, this, [this, r](const QList<double>& v) {
        if (!v.isEmpty()) sliderChanged(*r, v.front());
    });
    connect(row.slider, &Slider::valueCommitted, this, [this, r](const QList<double>&) { sliderCommitted(*r); });
    return w;
}

void AudioClipInspector::sliderChanged(SliderRow& row, double value) {
    if (retired_ || !clip()) return;
    // The first change of a drag opens the transaction and later ones reuse it. It must exist
    // before the command runs, since the command can trigger refresh(), which checks row.drag
    // before moving the slider.
    if (!row.drag) row.drag = std::make_unique<model::TransactionGuard>(editor_.project());
    model::AudioClipChanges changes;
    // Slider units are turned into document units here: 37 percent is stored as 0.37, and a fade
    // of 1.3 s as 1300 ms.
    if (&row == &volume_)
        changes.volume = base::roundHalfUp(value) / 100;
    else if (&row == &fadeIn_)
        changes.fadeInMs = base::roundTo(value, 1) * 1000;
    else
        changes.fadeOutMs = base::roundTo(value, 1) * 1000;
    commands().updateAudioClip(clipId_, changes);
}

// Does not look at retired_, so a drag still open when the panel moves on is closed properly.
// Resetting the guard lets refresh() position the slider again and makes the next change start a
// new undo step.
void AudioClipInspector::sliderCommitted(SliderRow& row) {
    if (row.drag) {
        row.drag->commit();
        row.drag.reset();
    }
}

void AudioClipInspector::detectBeats() {
    if (detecting_ || !hasSound()) return;
    // Set before refresh() so that the button shows its busy text and is disabled; the flag also
    // turns away a second request.
    detecting_ = true;
    refresh();
    engine::AssetStore* assets = &editor_.assets();
    // The panel can be destroyed while the analysis runs. QPointer then becomes null, and for the
    // same reason the context object is the window or the editor, not this widget.
    QPointer<AudioClipInspector> self(this);
    engine::analyzeClipBeats(
        editor_.project(), editor_.window() ? static_cast<QObject*>(editor_.window()) : static_cast<QObject*>(&editor_),
        clipId_,
        [assets](const QString& assetId) -> engine::AudioBufferPtr {
            const engine::AudioAssetPtr a = assets->getAudioAsset(assetId);
            return a ? a->buffer : nullptr;
        },
        [self, toasts = &editor_.toasts()](std::optional<engine::BeatAnalysis> result) {
            // The message does not depend on the panel, so it appears even after the panel has
            // gone. A missing result shows no message; only a finished analysis without beats
            // does.
            if (result && result->beats.empty()) toasts->info(QStringLiteral("No clear beat found in this sound."));
            if (self) {
                self->detecting_ = false;
                self->refresh();
            }
        });
}

void AudioClipInspector::refresh() {
    if (retired_) return;
    const model::AudioClip* c = clip();
    if (!c) return;
    const bool sound = editor_.assets().getAudioAsset(c->assetId) != nullptr;
    name_->setText(c->name);
    lane_->setText(sound ? QStringLiteral("Audio lane %1").arg(int(c->lane) + 1)
                         : QStringLiteral("The sound file was deleted. This clip is silent."));
    // A focused field keeps what the user is typing, even if the document changes meanwhile.
    if (!start_->hasFocus()) start_->setText(secondsText(c->startMs, 2));
    if (!length_->hasFocus()) length_->setText(secondsText(c->durationMs, 2));

    const double maxFade = model::maxFadeMs(c->durationMs);
    auto setRow = [](SliderRow& row, double value, const QString& text) {
        // Moving the slider during its own drag would work against the pointer. The text beside it
        // still follows the document.
        if (!row.drag) row.slider->setValues({value});
        row.value->setText(text);
    };
    setRow(volume_, base::roundHalfUp(c->volume * 100), QString::number(int(base::roundHalfUp(c->volume * 100))) + "%");
    for (SliderRow* row : {&fadeIn_, &fadeOut_}) {
        // The range is set before the values below. A clip with no room for a fade would give an
        // empty range, so the upper end is at least 0.1 s and the slider is disabled instead.
        row->slider->setRange(0, std::max(0.1, maxFade / 1000));
        row->slider->setEnabled(maxFade > 0);
    }
    setRow(fadeIn_, c->fadeInMs / 1000, secondsText(c->fadeInMs, 1) + "s");
    setRow(fadeOut_, c->fadeOutMs / 1000, secondsText(c->fadeOutMs, 1) + "s");

    mute_->setChecked(c->muted);
    mute_->setText(c->muted ? QStringLiteral("Muted") : QStringLiteral("Mute"));
    mute_->setIcon(outlineIcon(c->muted ? QStringLiteral("VolumeX") : QStringLiteral("Volume2")));

    // An analysis that found nothing still counts as having beats, so the status line can read "0
    // beats in this clip" and the clear button stays available.
    const bool hasBeats = c->beats.has_value();
    beatStatus_->setVisible(hasBeats);
    if (hasBeats) {
        const size_t count = engine::clipBeatTimes(*c).size();
        QString status;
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
    // setChecked() emits toggled, which would write the setting back to the UI state from inside a
    // refresh. The blocker lasts until the end of the function.
    const QSignalBlocker block(snap_);
    snap_->setChecked(editor_.ui().state().snapToBeats);
}

}  // namespace tovasco::ui
