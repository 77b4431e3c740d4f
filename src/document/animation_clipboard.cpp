/*
 * Copies the animations of one layer and pastes them onto the selected layers. copyAnimations puts
 * the blocks in a process-wide store, and pasteAnimations asks planAnimationPaste for a separate
 * plan per layer before it changes anything, then writes the usable plans through one updateLayers
 * call. Counts shown to the user are of groups, not blocks: blocks with the same preset group id
 * count as one animation. Both commands report their outcome through notices, but stay silent when
 * nothing is selected or, for pasting, nothing was copied.
 */
#include "animation/evaluate.h"
#include "animation/properties.h"
#include "document/clipboard.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/notices.h"

#include <map>
#include <set>

namespace tovasco::model {

namespace {

QString animationCount(int n) { return QString::number(n) + (n == 1 ? " animation" : " animations"); }

int distinctKeys(const std::vector<AnimationBlock>& blocks) {
    std::set<QString> keys;
    for (const auto& b : blocks) keys.insert(blockGroupKey(b));
    return static_cast<int>(keys.size());
}

}  // namespace

void AnimationClipboardStore::set(std::optional<CopiedAnimations> clip) {
    // The new content is stored before the signal goes out, so subscribers that read the store see
    // it.
    clip_ = std::move(clip);
    changed.emit();
}

AnimationClipboardStore& animationClipboardStore() {
    static AnimationClipboardStore store;
    return store;
}

// A block outside a preset group stands for itself, so its own id serves as the key.
QString blockGroupKey(const AnimationBlock& block) { return block.presetGroupId.value_or(block.id); }

AnimationPastePlan planAnimationPaste(const Layer& layer, const CopiedAnimations& clip) {
    AnimationPastePlan plan;
    std::vector<AnimationBlock> applicable;
    // Blocks that animate "text" are left out for every layer, whatever canAnimateProperty would
    // say.
    for (const AnimationBlock& b : clip.blocks)
        if (b.property != QLatin1String("text") && canAnimateProperty(layer, b.property)) applicable.push_back(b);

    // Maps each copied group id to a fresh one, so blocks that belonged together still do, without
    // being tied to the source layer or to an earlier paste.
    std::map<QString, QString> newGroups;
    std::set<QString> pastedProperties;
    std::vector<AnimationBlock> pasted;
    for (AnimationBlock b : applicable) {
        b.id = createId();
        if (b.presetGroupId) {
            auto it = newGroups.find(*b.presetGroupId);
            if (it == newGroups.end()) it = newGroups.emplace(*b.presetGroupId, createId()).first;
            b.presetGroupId = it->second;
        }
        // Split settings are kept only where the target is a text layer.
        if (layer.type != LayerType::Text) b.textSplit.reset();
        pastedProperties.insert(b.property);
        pasted.push_back(std::move(b));
    }
    // Pasting replaces by property: if the clip brings an opacity block, the layer's own opacity
    // blocks go, while its blocks for other properties stay and come first in the list.
    for (const AnimationBlock& own : layer.animations)
        if (!pastedProperties.count(own.property)) plan.animations.push_back(own);
    plan.animations.insert(plan.animations.end(), pasted.begin(), pasted.end());

    // A text layer ends up with one split unit. The first pasted block that has a split decides
    // it, and the layer's remaining split blocks are changed to match.
    if (layer.type == LayerType::Text) {
        std::optional<QString> unit;
        for (const AnimationBlock& b : pasted)
            if (b.textSplit) {
                unit = b.textSplit->by;
                break;
            }
        if (unit)
            for (AnimationBlock& b : plan.animations)
                if (b.textSplit) b.textSplit->by = *unit;
    }
    // A pasted path animation needs a path to follow: the copied one is preferred, then the
    // layer's own, then the "arc" preset.
    if (pastedProperties.count("followPath"))
        plan.motionPath = clip.motionPath ? *clip.motionPath : layer.motionPath.value_or(motionPathPreset("arc"));

    plan.pasted = distinctKeys(applicable);
    // A group counts as skipped only if none of its blocks apply. With three groups copied and one
    // wholly unsuitable, 2 are pasted and 1 is skipped; a partly suitable group counts as pasted.
    plan.skipped = distinctKeys(clip.blocks) - plan.pasted;
    return plan;
}

int copyAnimations(const ProjectStore& store, const EditorUiStore& ui, Notices& notices) {
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return 0;
    const Layer& layer = *selected.front();
    if (layer.animations.empty()) {
        notices.raise({Notice::Kind::Info, "This layer has no animations to copy", {}, {}, {}});
        return 0;
    }
    CopiedAnimations clip{layer.animations, std::nullopt};
    const bool follows = std::any_of(layer.animations.begin(), layer.animations.end(),
                                     [](const AnimationBlock& b) { return b.property == QLatin1String("followPath"); });
    // The path is taken along only when an animation uses it, so pasting other animations leaves
    // the target's path alone.
    if (follows && layer.motionPath) clip.motionPath = layer.motionPath;
    const int n = distinctKeys(layer.animations);
    animationClipboardStore().set(std::move(clip));
    notices.raise({Notice::Kind::Success, "Copied " + animationCount(n), {}, {}, {}});
    return n;
}

AnimationPasteResult pasteAnimations(ProjectStore& store, const EditorUiStore& ui, Notices& notices) {
    const auto& clip = animationClipboardStore().clip();
    auto selected = getSelectedLayers(store, ui);
    if (!clip || selected.empty()) return {};
    std::map<QString, AnimationPastePlan> plans;
    // These are maxima over the layers, not sums, because the same clip is planned again for each
    // layer. The last one ignores layers that receive nothing.
    int mostSkipped = 0, mostPasted = 0, mostSkippedOnTargets = 0;
    for (const LayerPtr& l : selected) {
        AnimationPastePlan plan = planAnimationPaste(*l, *clip);
        mostSkipped = std::max(mostSkipped, plan.skipped);
        if (plan.pasted > 0) {
            mostPasted = std::max(mostPasted, plan.pasted);
            mostSkippedOnTargets = std::max(mostSkippedOnTargets, plan.skipped);
            plans.emplace(l->id, std::move(plan));
        }
    }
    if (plans.empty()) {
        notices.raise({Notice::Kind::Info, "None of these animations apply to the selected layers", {}, {}, {}});
        return {0, 0, mostSkipped};
    }
    std::vector<QString> ids;
    for (const auto& [id, plan] : plans) ids.push_back(id);
    // The ids come from the keys of plans, so the lookup by layer id finds an entry.
    updateLayers(store, ui, ids, [&](Layer& l) {
        const AnimationPastePlan& plan = plans.at(l.id);
        l.animations = plan.animations;
        if (plan.motionPath) l.motionPath = plan.motionPath;
    });
    const int targets = static_cast<int>(plans.size());
    Notice notice{Notice::Kind::Success, "Pasted " + animationCount(mostPasted), {}, {}, {}};
    if (targets > 1) notice.title += " onto " + QString::number(targets) + " layers";
    if (mostSkippedOnTargets > 0)
        notice.description = animationCount(mostSkippedOnTargets) + " didn't apply to every layer and " +
                             (mostSkippedOnTargets == 1 ? "was" : "were") + " skipped.";
    notices.raise(std::move(notice));
    return {targets, mostPasted, mostSkippedOnTargets};
}

}  // namespace tovasco::model
