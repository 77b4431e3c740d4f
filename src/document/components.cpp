/*
 * Keeps instances of a component equal to their main group, apart from per-instance overrides. The
 * commands change links, overrides or the tree; syncComponents then rebuilds an instance's
 * children from its main, so edits made directly to those children do not last. Copied children
 * get ids made from the instance id and the base id, and overrides are stored under that base id,
 * which is how they find their layer again after a rebuild. Layers are shared and immutable, so
 * changes go through update, mapLayers or updateLayerById, which put new objects in place.
 */
#include "document/components.h"

#include "document/arrange.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/json_io.h"
#include "document/text_layout.h"
#include "document/ui_state.h"

#include <algorithm>
#include <map>

namespace tovasco::model {

QString instanceChildId(const QString& instanceId, const QString& baseId) { return instanceId + u'~' + baseId; }

// Takes what follows the last separator, so "a~b~c" gives "c", and an id without one is its own
// base id.
QString baseChildId(const QString& layerId) {
    const qsizetype at = layerId.lastIndexOf(u'~');
    return at < 0 ? layerId : layerId.mid(at + 1);
}

bool isComponentInstance(const Layer& layer) {
    return layer.isGroup() && layer.component && !layer.component->main;
}

namespace {

// Lists an outer group before its inner ones. An instance carries the flag of its surroundings;
// only what lies below it counts as inside, so a top-level instance is still rebuilt by
// syncComponents.
void collectIn(const LayerList& layers, bool inside, std::vector<ComponentGroupRef>& out) {
    for (const LayerPtr& l : layers) {
        if (!l->isGroup()) continue;
        if (l->component) out.push_back({l, inside});
        collectIn(l->children, inside || isComponentInstance(*l), out);
    }
}

const ComponentOverride* overrideFor(const Layer& instance, const QString& baseId) {
    if (!instance.component || !instance.component->overrides) return nullptr;
    for (const auto& [key, value] : *instance.component->overrides)
        if (key == baseId) return &value;
    return nullptr;
}

// chain holds the component ids being built, from the outermost instance inwards. An id is pushed
// before descending and popped afterwards, so siblings may use the same component.
LayerList buildChildren(const LayerList& mainChildren, const Layer& instance, std::vector<QString>& chain) {
    LayerList out;
    for (const LayerPtr& child : mainChildren) {
        if (child->isGroup() && child->component &&
            std::find(chain.begin(), chain.end(), child->component->id) != chain.end())
            continue;
        Layer copy = *child;
        // Taking the base id first keeps ids one level deep: a child "b~c" copied into instance
        // "i" becomes "i~c", not "i~b~c".
        const QString base = baseChildId(child->id);
        copy.id = instanceChildId(instance.id, base);
        copy.locked = true;
        if (copy.isGroup()) {
            if (copy.component) {
                // findMainComponent searches inside instances too, so a copy still marked as main
                // could be returned in place of the real one.
                copy.component->main = false;
                chain.push_back(copy.component->id);
            }
            copy.children = buildChildren(child->children, instance, chain);
            if (copy.component) chain.pop_back();
        }
        if (const ComponentOverride* o = overrideFor(instance, base)) applyComponentOverride(copy, *o);
        out.push_back(std::make_shared<const Layer>(std::move(copy)));
    }
    return out;
}

// Rebuilt children are new objects each time, so syncComponents compares their content through
// JSON; comparing pointers would report a change on each run.
Json listJson(const LayerList& layers) {
    Json a = Json::array();
    for (const auto& l : layers) a.push_back(toJson(*l));
    return a;
}

// Applies `fn` to the group with this pointer anywhere in the project.
void replaceGroup(Project& p, const LayerPtr& target, const LayerRecipe& fn) {
    for (FramePtr& frame : p.frames) {
        bool found = false;
        LayerList next = mapLayers(
            frame->layers,
            [&](const Layer& l) {
                // Matches by address, so the caller must pass a pointer still present in the
                // project; a group that has since been replaced is not found, and nothing happens.
                if (found || &l != target.get()) return false;
                found = true;
                return true;
            },
            fn);
        if (found) {
            if (next != frame->layers) frame = update(frame, [&](Frame& f) { f.layers = std::move(next); });
            return;
        }
    }
}

}  // namespace

std::vector<ComponentGroupRef> collectComponentGroups(const Project& project) {
    std::vector<ComponentGroupRef> out;
    for (const FramePtr& f : project.frames) collectIn(f->layers, false, out);
    return out;
}

void applyComponentOverride(Layer& layer, const ComponentOverride& o) {
    if (o.text && layer.type == LayerType::Text) {
        layer.text = *o.text;
        layer.marks.reset();
        fitTextBox(layer, layer.width);
    }
    if (o.assetId && !layer.isGroup()) {
        if (layer.type == LayerType::Image) {
            // A new picture starts without the placeholder and crop of the former one; an image
            // fill, handled below, keeps its other settings.
            layer.assetId = *o.assetId;
            layer.placeholder.reset();
            layer.crop.reset();
        } else if (layer.fill.type == FillType::Image) {
            layer.fill.assetId = *o.assetId;
        }
    }
    if (o.color && !layer.isGroup() && layer.fill.type == FillType::Solid) layer.fill = Fill::solid(*o.color);
}

LayerList buildInstanceChildren(const LayerList& mainChildren, const Layer& instance, const QString& componentId) {
    std::vector<QString> chain{componentId};
    return buildChildren(mainChildren, instance, chain);
}

void unlockLayers(LayerList& layers) {
    for (LayerPtr& l : layers)
        l = update(l, [](Layer& x) {
            x.locked = false;
            unlockLayers(x.children);
        });
}

void syncComponents(Project& project) {
    auto groups = collectComponentGroups(project);
    // A project with no component groups but with a registry goes on, so that the leftover
    // registry is cleared.
    if (groups.empty() && !project.components) return;

    // The map sorts by id, so order keeps the sequence of first appearance, which sets the order
    // of new registry entries and of the rebuilds.
    std::vector<QString> order;
    std::map<QString, std::vector<ComponentGroupRef>> byId;
    for (const auto& g : groups) {
        const QString& id = g.group->component->id;
        if (!byId.count(id)) order.push_back(id);
        byId[id].push_back(g);
    }

    // Entries still in use keep their order and stored values, unused ones drop out, and new ones
    // take the name of the first group found.
    std::vector<ComponentEntry> registry;
    if (project.components)
        for (const auto& e : *project.components)
            if (byId.count(e.id)) registry.push_back(e);
    for (const QString& id : order) {
        if (std::none_of(registry.begin(), registry.end(), [&](const ComponentEntry& e) { return e.id == id; }))
            registry.push_back(ComponentEntry{id, byId[id].front().group->name, Json::object()});
    }
    if (registry.empty()) project.components.reset();
    else if (!project.components || *project.components != registry) project.components = registry;

    for (const QString& id : order) {
        // Groups inside an instance are left out, since rebuilding that instance replaces them.
        std::vector<LayerPtr> candidates;
        for (const auto& g : byId[id])
            if (!g.insideInstance) candidates.push_back(g.group);
        if (candidates.empty()) continue;
        auto mainIt = std::find_if(candidates.begin(), candidates.end(),
                                   [](const LayerPtr& g) { return g->component->main; });
        // With no marked main, for example after it was deleted while two instances remain, the
        // first candidate is promoted and the second follows it. The promoted group's children are
        // unlocked because buildChildren locked them.
        LayerPtr main = mainIt != candidates.end() ? *mainIt : candidates.front();
        if (!main->component->main) {
            replaceGroup(project, main, [](Layer& g) {
                g.component->main = true;
                unlockLayers(g.children);
            });
            // Find the updated main again (its pointer changed).
            for (const auto& g : collectComponentGroups(project))
                if (!g.insideInstance && g.group->component->id == id && g.group->component->main) {
                    main = g.group;
                    break;
                }
        }
        const Json mainMask = main->mask ? Json{{"invert", main->mask->invert}} : Json();
        for (const LayerPtr& candidate : candidates) {
            // Compares the id as well as the flag, so a second group marked as main, for example a
            // copy under another id, is turned into an instance.
            if (candidate->id == main->id && candidate->component->main) continue;
            replaceGroup(project, candidate, [&](Layer& g) {
                g.component->main = false;
                LayerList built = buildInstanceChildren(main->children, g, id);
                // Children with equal content keep their objects. Size and mask are taken from the
                // main, so an instance cannot keep its own.
                if (listJson(built) != listJson(g.children)) g.children = std::move(built);
                g.width = main->width;
                g.height = main->height;
                if (g.mask != main->mask) g.mask = main->mask;
            });
        }
        (void)mainMask;
    }
}

// ---------------------------------------------------------------- look-ups

std::optional<GroupInFrame> findGroupWhere(const Project& project, const std::function<bool(const Layer&)>& test) {
    for (const FramePtr& f : project.frames)
        for (const LayerPtr& l : flattenLayers(f->layers))
            if (l->isGroup() && l->component && test(*l)) return GroupInFrame{f->id, l};
    return std::nullopt;
}

std::optional<GroupInFrame> findMainComponent(const Project& project, const QString& componentId) {
    return findGroupWhere(project, [&](const Layer& g) { return g.component->id == componentId && g.component->main; });
}

std::vector<LayerPtr> findComponentInstances(const Project& project, const QString& componentId) {
    std::vector<LayerPtr> out;
    for (const FramePtr& f : project.frames)
        for (const LayerPtr& l : flattenLayers(f->layers))
            if (isComponentInstance(*l) && l->component->id == componentId) out.push_back(l);
    return out;
}

// ---------------------------------------------------------------- commands

void updateGroupAnywhere(ProjectStore& store, const QString& groupId,
                         const std::function<void(Layer&, const Project&)>& recipe) {
    store.apply([&](Project& p) {
        // The recipe can read the project as it stood before this edit while p is being changed.
        const Project snapshot = p;
        for (FramePtr& frame : p.frames) {
            if (!findLayer(frame->layers, groupId)) continue;
            frame = update(frame, [&](Frame& f) {
                f.layers = updateLayerById(f.layers, groupId, [&](Layer& g) {
                    if (g.isGroup()) recipe(g, snapshot);
                });
            });
            return;
        }
    });
}

std::optional<QString> createComponent(ProjectStore& store, EditorUiStore& ui) {
    auto selected = getSelectedLayers(store, ui);
    if (selected.empty()) return std::nullopt;
    // A group that already has a link returns the existing id, for an instance too, and nothing is
    // changed.
    if (selected.size() == 1 && selected[0]->isGroup() && selected[0]->component) return selected[0]->component->id;
    // Grouping and linking are separate edits; the guard spans both, and commit runs only once the
    // two are done.
    TransactionGuard tx(store);
    LayerPtr group = selected.size() == 1 && selected[0]->isGroup() ? selected[0] : groupSelectedLayers(store, ui);
    if (!group) return std::nullopt;
    const QString id = createId();
    const QString groupId = group->id;
    store.apply([&](Project& p) {
        FramePtr frame = findFrameOrFirst(p, ui.state().activeFrameId);
        if (!frame) return;
        updateFrameById(p, frame->id, [&](Frame& f) {
            f.layers = updateLayerById(f.layers, groupId, [&](Layer& g) {
                g.component = ComponentLink{id, true, std::nullopt, Json::object()};
            });
        });
        std::vector<ComponentEntry> reg = p.components.value_or(std::vector<ComponentEntry>{});
        reg.push_back(ComponentEntry{id, group->name, Json::object()});
        p.components = reg;
    });
    selectLayers(ui, {groupId});
    tx.commit();
    return id;
}

LayerPtr addComponentInstance(ProjectStore& store, EditorUiStore& ui, const QString& componentId) {
    auto main = findMainComponent(*store.project(), componentId);
    if (!main) return nullptr;
    FramePtr active = getActiveFrame(store, ui);
    const bool here = active && active->id == main->frameId;
    Layer inst = *main->group;
    inst.id = createId();
    inst.name = main->group->name + " instance";
    if (here) {
        // Moves the new instance off the main in the same frame: a main at 100, 60 gives 140, 100.
        inst.x += 40;
        inst.y += 40;
    }
    for (AnimationBlock& b : inst.animations) b.id = createId();
    inst.locked = false;
    inst.visible = true;
    // Empty here, because syncComponents builds the children from the main.
    inst.children.clear();
    inst.component = ComponentLink{componentId, false, std::nullopt, Json::object()};
    return addLayer(store, ui, std::move(inst));
}

namespace {

void detachInside(LayerList& layers) {
    for (LayerPtr& l : layers)
        l = update(l, [](Layer& x) {
            // Replaces the derived ids and the lock that buildChildren set, and cuts nested links
            // as well, so that syncComponents no longer rebuilds what lies inside.
            x.id = createId();
            x.locked = false;
            x.component.reset();
            detachInside(x.children);
        });
}

}  // namespace

void detachInstance(ProjectStore& store, EditorUiStore& ui, const QString& groupId) {
    FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return;
    LayerPtr g = findLayer(frame->layers, groupId);
    if (!g || !isComponentInstance(*g)) return;
    updateLayerInActiveFrame(store, ui, groupId, [](Layer& x) {
        x.component.reset();
        detachInside(x.children);
    });
    selectLayers(ui, {groupId});
}

void setInstanceOverride(ProjectStore& store, const QString& instanceId, const QString& baseId,
                         const std::optional<ComponentOverride>& patch, bool clearText, bool clearAssetId,
                         bool clearColor) {
    updateGroupAnywhere(store, instanceId, [&](Layer& g, const Project&) {
        if (!isComponentInstance(g)) return;
        auto list = g.component->overrides.value_or(std::vector<std::pair<QString, ComponentOverride>>{});
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == baseId; });
        if (!patch) {
            if (it != list.end()) list.erase(it);
        } else {
            // Merges key by key: a stored text and colour with a patch that has only a colour
            // keeps the text. Clearing comes after setting, so a clear flag wins over a patched
            // value.
            ComponentOverride merged = it != list.end() ? it->second : ComponentOverride{};
            if (patch->text) merged.text = patch->text;
            if (patch->assetId) merged.assetId = patch->assetId;
            if (patch->color) merged.color = patch->color;
            if (clearText) merged.text.reset();
            if (clearAssetId) merged.assetId.reset();
            if (clearColor) merged.color.reset();
            const bool empty = !merged.text && !merged.assetId && !merged.color;
            if (it != list.end()) {
                if (empty) list.erase(it);
                else it->second = merged;
            } else if (!empty) {
                list.emplace_back(baseId, merged);
            }
        }
        // An empty list becomes no list, so removing the last override leaves the same state as a
        // newly added instance has.
        if (list.empty()) g.component->overrides.reset();
        else g.component->overrides = list;
    });
}

void goToMainComponent(const ProjectStore& store, EditorUiStore& ui, const QString& componentId) {
    auto main = findMainComponent(*store.project(), componentId);
    if (!main) return;
    FramePtr active = getActiveFrame(store, ui);
    if (!active || active->id != main->frameId) ui.setActiveFrame(main->frameId);
    FramePtr frame = findFrame(*store.project(), main->frameId);
    auto loc = findLayerLocation(frame->layers, main->group->id);
    // Enters the group that directly holds the main, or none when the main is at the top level.
    ui.setEnteredGroupId(loc && loc->parent ? std::optional<QString>(loc->parent->id) : std::nullopt);
    selectLayers(ui, {main->group->id});
}

}  // namespace tovasco::model
