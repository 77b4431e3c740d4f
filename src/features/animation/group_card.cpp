/*
 * Puts the blocks made by one preset on a single card and turns its controls into model commands
 * for the whole group. Data runs in a circle: a control calls the model, the project signals the
 * change, PresetGroupCard::refresh() finds the group in the layer again and a list of refreshers
 * writes the values into the controls. Those controls are made in build(); before that, refresh()
 * has just the header and the open state to keep up. PresetSettingsEditor has no connection of its
 * own and relies on the card to refresh it.
 */
#include "features/animation/group_card.h"

#include "animation/preset_instantiate.h"
#include "animation/properties.h"
#include "animation/text_split.h"
#include "document/layer_tree.h"
#include "features/animation/card_logic.h"
#include "features/animation/easing_picker.h"
#include "features/properties/number_field.h"
#include "features/properties/properties_icons.h"
#include "features/properties/properties_parts.h"
#include "features/properties/section.h"
#include "features/timeline/timeline_logic.h"
#include "shell/primitives/button.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/toggle_group.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace tovasco::ui::animation {

using model::AnimationBlock;

// ---------------------------------------------------------------- PresetSettingsEditor

PresetSettingsEditor::PresetSettingsEditor(const QString& label, Editor& editor, const QString& layerId,
                                           const QString& groupId, QWidget* parent)
    : QWidget(parent), label_(label), editor_(editor), layerId_(layerId), groupId_(groupId) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
}

// Sends the change to the model and leaves the controls alone; the resulting values come back
// through refresh() once the card hears of the change.
void PresetSettingsEditor::change(const model::PresetSettingsChange& c) {
    model::updatePresetGroupSettings(editor_.project(), editor_.ui(), layerId_, groupId_, c);
}

void PresetSettingsEditor::refresh(const model::Layer& layer, const std::vector<AnimationBlock>& blocks) {
    // Without settings for these blocks the editor hides but keeps its controls and builtFor_, so
    // they are used again if the same key returns.
    const auto found = model::presetGroupSettings(layer, blocks);
    if (!found) {
        setVisible(false);
        return;
    }
    setVisible(true);
    const model::AnimationPreset& preset = *found->preset;
    const model::PresetSettings& s = found->settings;
    std::vector<QString> names = model::presetSettingNames(preset, &layer);
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), QString::fromLatin1(n)) != names.end(); };
    const QString by = s.by.value_or(QStringLiteral("whole"));
    // What is offered: the names, with the split's extras only while split.
    QString key = preset.id + u'|' + QString::number(int(layer.type));
    // The layer type belongs in the key because the distance caption depends on it, and the preset
    // id because it settles the directions and whether a mask toggle is offered.
    for (const QString& n : names) key += u'|' + n;
    // Only three cases matter to the layout: whole has no stagger row, char has the stagger row
    // and may have the cursor editor, and any other unit has the stagger row alone. A preset "p"
    // of layer type 0 with the one name "by", split by char, gives "p|0|by|char".
    key += u'|' + QString::fromLatin1(by == u"whole" ? "whole" : by == u"char" ? "char" : "split");
    // A changed value, such as a distance going from 30 to 45, leaves the key equal, so the slider
    // being dragged is not replaced in the middle of the drag. Whatever decides which controls
    // exist must therefore be part of the key.
    if (key != builtFor_) {
        builtFor_ = key;
        // The refreshers hold plain pointers to the old controls, so they have to go together with
        // them.
        refreshers_.clear();
        if (content_) {
            // The rebuild may have been set off by a signal of one of these controls, so deletion
            // waits for the event loop. Hiding keeps the old controls from showing beside the new
            // ones until then.
            content_->hide();
            content_->deleteLater();
        }
        content_ = new QWidget(this);
        layout()->addWidget(content_);
        auto* box = new QVBoxLayout(content_);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        model::ProjectStore* store = &editor_.project();

        // The list must not be empty, because its first entry is the fallback for settings without
        // a direction.
        if (has("direction") && preset.directions && !preset.directions->empty()) {
            auto* toggle = new ToggleGroup(ToggleGroup::Single, content_);
            toggle->setAccessibleName(label_ + QStringLiteral(" direction"));
            toggle->setVariant(ToggleVariant::Outline);
            toggle->setSize(ToggleSize::Sm);
            for (const QString& d : *preset.directions) toggle->addItem(d, directionWord(d))->setAccessibleName(directionWord(d));
            // Copied, because the refresher that captures it runs long after this call and its
            // reference to the preset are gone.
            const QString first = preset.directions->front();
            connect(toggle, &ToggleGroup::valueChanged, this, [this, toggle](const QString& d) {
                if (d.isEmpty()) {  // pressed again: it stays chosen
                    // The toggle has already let go of its item, so the last shown settings are
                    // written back to press it again. The project is not touched.
                    for (auto& r : refreshers_) r(shownSettings_);
                    return;
                }
                model::PresetSettingsChange c;
                c.settings.direction = d;
                change(c);
                (void)toggle;
            });
            refreshers_.push_back([toggle, first](const model::PresetSettings& v) {
                toggle->setValue(v.direction.value_or(first));
            });
            box->addWidget(captioned(QStringLiteral("Direction"), toggle, content_));
        }
        if (has("distance")) {
            auto* slider = new properties::SliderField(QStringLiteral("%"), 0, 300, content_);
            slider->setAriaLabel(label_ + QStringLiteral(" distance"));
            slider->setTransactionStore(store);
            slider->onChange = [this](double v) {
                model::PresetSettingsChange c;
                c.settings.distance = v;
                change(c);
            };
            // Optional settings get a fallback for display: a missing distance reads as 30 and,
            // further down, a missing intensity as 100.
            refreshers_.push_back([slider](const model::PresetSettings& v) { slider->setValue(v.distance.value_or(30)); });
            const QString of = layer.type == model::LayerType::Text ? QStringLiteral("of the line height")
                                                                    : QStringLiteral("of the layer's size");
            box->addWidget(captioned(QStringLiteral("Distance (") + of + u')', slider, content_));
        }
        if (has("intensity")) {
            auto* slider = new properties::SliderField(QStringLiteral("%"), 0, 200, content_);
            slider->setAriaLabel(label_ + QStringLiteral(" intensity"));
            slider->setTransactionStore(store);
            slider->onChange = [this](double v) {
                model::PresetSettingsChange c;
                c.settings.intensity = v;
                change(c);
            };
            refreshers_.push_back(
                [slider](const model::PresetSettings& v) { slider->setValue(v.intensity.value_or(100)); });
            box->addWidget(captioned(QStringLiteral("Intensity"), slider, content_));
        }
        if (has("by")) {
            auto* toggle = new ToggleGroup(ToggleGroup::Single, content_);
            toggle->setAccessibleName(label_ + QStringLiteral(" animate by"));
            toggle->setVariant(ToggleVariant::Outline);
            toggle->setSize(ToggleSize::Sm);
            for (const auto& c : splitUnitShortChoices()) toggle->addItem(c.value, c.label)->setAccessibleName(c.label);
            connect(toggle, &ToggleGroup::valueChanged, this, [this](const QString& v) {
                if (v.isEmpty()) {
                    // Pressing the chosen unit again is undone in the same way as for the
                    // direction.
                    for (auto& r : refreshers_) r(shownSettings_);
                    return;
                }
                model::PresetSettingsChange c;
                c.settings.by = v;
                change(c);
            });
            refreshers_.push_back(
                [toggle](const model::PresetSettings& v) { toggle->setValue(v.by.value_or(QStringLiteral("whole"))); });
            box->addWidget(captioned(QStringLiteral("Animate by"), toggle, content_));
            // Testing the unit while building is enough: going from whole to a split, or back,
            // changes the key and brings a rebuild.
            if (by != u"whole") {
                auto* stagger = new StaggerRow(label_, store, content_);
                stagger->onStagger = [this](double ms) {
                    model::PresetSettingsChange c;
                    c.settings.staggerMs = ms;
                    change(c);
                };
                stagger->onOrder = [this](const QString& o) {
                    model::PresetSettingsChange c;
                    c.settings.order = o;
                    change(c);
                };
                refreshers_.push_back([stagger](const model::PresetSettings& v) {
                    stagger->setValues(v.staggerMs.value_or(0), v.order.value_or(QStringLiteral("forward")));
                });
                box->addWidget(stagger);
            }
        }
        // A preset that is masked by itself gets no toggle, even when its setting names include
        // the mask.
        if (has("mask") && !preset.masked) {
            auto* mask = new MaskToggle(label_, content_);
            mask->onToggle = [this](bool on) {
                model::PresetSettingsChange c;
                c.settings.mask = on;
                change(c);
            };
            refreshers_.push_back([mask](const model::PresetSettings& v) { mask->setOn(v.mask.value_or(false)); });
            box->addWidget(mask);
        }
        // The cursor editor needs the split by char; any other unit leaves it out although the
        // preset names the setting.
        if (has("cursor") && by == u"char") {
            auto* cursor = new CursorEditor(label_, content_);
            cursor->onChange = [this](const std::optional<model::TypingCursor>& next) {
                model::PresetSettingsChange c;
                // An empty cursor in the change would look the same as a cursor that was not
                // mentioned, so taking it away has its own flag.
                if (next) c.settings.cursor = next;
                else c.removeCursor = true;
                change(c);
            };
            refreshers_.push_back([cursor](const model::PresetSettings& v) { cursor->setCursorValue(v.cursor); });
            box->addWidget(cursor);
        }
    }
    // Stored before the refreshers run, so a handler that fires while the controls are being set
    // already reads the new settings. The refreshers run for kept controls as well as for new
    // ones.
    shownSettings_ = s;
    for (auto& r : refreshers_) r(s);
}

// ---------------------------------------------------------------- PresetGroupCard

PresetGroupCard::PresetGroupCard(Editor& editor, const QString& layerId, const QString& groupId, const QString& label,
                                 QWidget* parent)
    : AnimationCard(parent), editor_(editor), layerId_(layerId), groupId_(groupId), label_(label) {
    // The label goes into the middle of the accessible names: "Fade" gives "Duplicate fade
    // animation".
    const QString lower = label.toLower();
    auto* duplicate = properties::makeIconButton(properties::InspectorIcon::Copy,
                                                QStringLiteral("Duplicate ") + lower + QStringLiteral(" animation"),
                                                QStringLiteral("Duplicate (placed after)"), this);
    connect(duplicate, &QPushButton::clicked, this, [this] {
        // Selecting the copy opens its card. When nothing was duplicated there is no id, and the
        // selection stays where it was.
        if (const auto id = model::duplicateAnimationItem(editor_.project(), editor_.ui(), layerId_, groupId_))
            editor_.ui().setSelectedBlockId(*id);
    });
    const QString detachName = QStringLiteral("Edit ") + lower + QStringLiteral(" as separate animations");
    auto* detach = properties::makeIconButton(properties::InspectorIcon::Unlink, detachName, detachName, this);
    connect(detach, &QPushButton::clicked, this,
            [this] { model::detachPresetGroup(editor_.project(), editor_.ui(), layerId_, groupId_); });
    auto* remove = properties::makeIconButton(properties::InspectorIcon::Trash,
                                             QStringLiteral("Delete ") + lower + QStringLiteral(" animation"),
                                             QStringLiteral("Delete animation"), this);
    connect(remove, &QPushButton::clicked, this,
            [this] { model::deletePresetGroup(editor_.project(), editor_.ui(), layerId_, groupId_); });
    addAction(duplicate);
    addAction(detach);
    addAction(remove);
    // The card does not open or close itself here. It changes the selection, and refresh() follows
    // the UI state; since that state holds a single id, selecting this group also takes the
    // selection away from another card.
    onToggle = [this] {
        if (isOpen()) editor_.ui().setSelectedBlockId(std::nullopt);
        else editor_.ui().setSelectedBlockId(groupId_);
    };
    // Set before the first refresh() below, which may already open the card.
    buildBody = [this](QVBoxLayout* box) { build(box); };
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    refresh();
}

void PresetGroupCard::refresh() {
    // If the layer is not found, the card keeps what it last showed; the same goes for a group
    // that is no longer among the layer's items.
    const model::LayerPtr layer = model::findActiveLayer(editor_.project(), editor_.ui(), layerId_);
    if (!layer) return;
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    const AnimationLaneItems items = animationLaneItems(*layer, frame ? frame->durationMs : 0);
    const auto it = std::find_if(items.items.begin(), items.items.end(),
                                 [&](const AnimationLaneItem& i) { return i.id == groupId_; });
    if (it == items.items.end()) return;
    // The label, start and end are kept because the timing handlers in build() work out their
    // calls from them.
    label_ = it->label;
    start_ = it->startMs;
    end_ = it->endMs;
    setHeader(label_, timeSpanText(it->startMs, it->endMs), QColor());
    const bool open = editor_.ui().state().selectedBlockId == groupId_;
    // This comes before the comparison of the blocks below, because a new selection opens or
    // closes the card without changing a block. The scroll happens only at the moment of opening,
    // not on each later refresh.
    if (open != isOpen()) {
        setOpen(open);
        if (open) scrollIntoView(this);
    }
    // UI signals also arrive for things that do not concern this group, and the body is then left
    // alone. The layer is compared too, because the settings and the parts' end times are read
    // from it and not from the blocks alone.
    if (shownOnce_ && shown_ == it->blocks && shownLayer_ == layer) return;
    shownOnce_ = true;
    shown_ = it->blocks;
    shownLayer_ = layer;
    // Empty until build() has run, so a card whose body was not built yet does nothing here.
    for (auto& r : refreshers_) r(*layer, it->blocks, it->startMs, it->endMs);
    if (isOpen()) relayout(this);
}

void PresetGroupCard::build(QVBoxLayout* box) {
    model::ProjectStore* store = &editor_.project();
    auto* timing = new TimingFields(label_, store, body());
    // Moving keeps the length. With a group from 200 to 700 ms, a start of 300 is sent as start
    // 300 and duration 500.
    timing->onStart = [this](double ms) {
        model::retimePresetGroup(editor_.project(), editor_.ui(), layerId_, groupId_, ms, end_ - start_);
    };
    // Changing the duration keeps the start. The same group from 200 to 700 ms with a duration of
    // 800 is sent as start 200 and duration 800.
    timing->onDuration = [this](double ms) {
        model::retimePresetGroup(editor_.project(), editor_.ui(), layerId_, groupId_, start_, ms);
    };
    refreshers_.push_back([timing](const model::Layer&, const std::vector<AnimationBlock>&, double start, double end) {
        timing->setTimes(start, end - start);
    });
    box->addWidget(timing);

    easing_ = new EasingPicker(label_, store, true, body());
    // This runs for edits in the picker alone: setValue() in the refresher below does not call
    // onChange, so showing an easing does not write it back.
    easing_->onChange = [this](const model::Easing& e) {
        model::setPresetGroupEasing(editor_.project(), editor_.ui(), layerId_, groupId_, e);
    };
    refreshers_.push_back([this](const model::Layer&, const std::vector<AnimationBlock>& blocks, double, double) {
        // The first block stands for the whole group in the picker, even if the others differ.
        // With no blocks the picker keeps its last easing.
        if (!blocks.empty()) easing_->setValue(blocks.front().easing);
    });
    box->addWidget(easing_);

    auto* settings = new PresetSettingsEditor(label_, editor_, layerId_, groupId_, body());
    // The only place that feeds the settings editor, including its first fill.
    refreshers_.push_back([settings](const model::Layer& layer, const std::vector<AnimationBlock>& blocks, double,
                                     double) { settings->refresh(layer, blocks); });
    box->addWidget(settings);

    auto* partsToggle = new Button(QString(), ButtonVariant::Ghost, ButtonSize::Xs, body());
    partsToggle->setCheckable(true);
    partsToggle->setIcon(glyphIcon(Glyph::ChevronRight));
    auto* parts = new QWidget(body());
    parts->setAccessibleName(label_ + QStringLiteral(" parts"));
    auto* partsBox = new QVBoxLayout(parts);
    partsBox->setContentsMargins(8, 0, 0, 0);
    partsBox->setSpacing(2);
    // Whether the list is open is held by the button and this widget, not by the rows, so it stays
    // open when a refresh replaces them.
    parts->setVisible(false);
    connect(partsToggle, &QPushButton::toggled, parts, [parts, partsToggle](bool open) {
        parts->setVisible(open);
        partsToggle->setIcon(glyphIcon(open ? Glyph::ChevronDown : Glyph::ChevronRight));
    });
    refreshers_.push_back([this, partsToggle, parts, partsBox](const model::Layer& layer,
                                                               const std::vector<AnimationBlock>& blocks, double,
                                                               double) {
        const QString text = blocks.size() == 1 ? QStringLiteral("1 part")
                                                : QString::number(blocks.size()) + QStringLiteral(" parts");
        partsToggle->setText(text);
        partsToggle->setAccessibleName(text);
        // takeAt() hands over the layout item, which must be deleted here; the label belongs to
        // its parent widget and is deleted separately. The loop ends when takeAt(0) returns null.
        while (QLayoutItem* item = partsBox->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
        for (const AnimationBlock& b : blocks) {
            // The end includes the stagger, so a part of a split text can end later than its own
            // start plus duration. Without an active frame no frame length is passed.
            const double end = model::blockEndWithStaggerMs(b, layer, frame ? std::optional(frame->durationMs)
                                                                             : std::nullopt);
            auto* row = new QLabel(model::propertyLabel(b.property) + QStringLiteral("  ") + partTimeText(b.startMs, end),
                                   parts);
            QFont small = row->font();
            small.setPixelSize(11);
            row->setFont(small);
            row->setForegroundRole(QPalette::PlaceholderText);
            partsBox->addWidget(row);
        }
    });
    box->addWidget(partsToggle, 0, Qt::AlignLeft);
    box->addWidget(parts);
    // refresh() may have recorded these same blocks while there was no body yet. Without this
    // reset it would return early and the new controls would stay unfilled.
    shownOnce_ = false;
    refresh();
}

}  // namespace tovasco::ui::animation
