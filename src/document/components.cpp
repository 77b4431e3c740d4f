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

QString baseChildId(const QString& layerId) {
    const qsizetype at = layerId.lastIndexOf(u'~');
    return at < 0 ? layerId : layerId.mid(at + 1);
}

bool isComponentInstance(const Layer& layer) {
    return layer.isGroup() && layer.component && !layer.component->main;
}

namespace {

const ComponentOverride* overrideFor(const Layer& instance, const QString& baseId) {
    if (!instance.component || !instance.component->overrides) return nullptr;
    for (const auto& [key, value] : *instance.component->overrides)
        if (key == baseId) return &value;
    return nullptr;
}

bool leftOut(const Layer& child, const std::vector<QString>& chain) {
    return child.isGroup() && child.component &&
           std::find(chain.begin(), chain.end(), child.component->id) != chain.end();
}

// The child of `existing` with this id, looked for first at `position`.
LayerPtr existingChild(const LayerList* existing, size_t position, const QString& id) {
    if (!existing) return nullptr;
    if (position < existing->size() && (*existing)[position]->id == id) return (*existing)[position];
    for (const LayerPtr& l : *existing)
        if (l->id == id) return l;
    return nullptr;
}

LayerList buildChildren(const LayerList& mainChildren, const Layer& instance, std::vector<QString>& chain,
                        const LayerList* existing);

// One copy of a main child for an instance. When the copy equals the child
// the instance already holds, that very record is kept, so an instance that
// is already in step keeps every pointer.
LayerPtr buildCopy(const LayerPtr& child, const Layer& instance, std::vector<QString>& chain, const LayerPtr& current) {
    Layer copy = *child;
    const QString base = baseChildId(child->id);
    copy.id = instanceChildId(instance.id, base);
    copy.locked = true;
    if (copy.isGroup()) {
        if (copy.component) {
            copy.component->main = false;
            chain.push_back(copy.component->id);
        }
        copy.children = buildChildren(child->children, instance, chain,
                                      current && current->isGroup() ? &current->children : nullptr);
        if (copy.component) chain.pop_back();
    }
    if (const ComponentOverride* o = overrideFor(instance, base)) applyComponentOverride(copy, *o);
    if (current && copy == *current) return current;
    return std::make_shared<const Layer>(std::move(copy));
}

LayerList buildChildren(const LayerList& mainChildren, const Layer& instance, std::vector<QString>& chain,
                        const LayerList* existing) {
    LayerList out;
    out.reserve(mainChildren.size());
    for (const LayerPtr& child : mainChildren) {
        if (leftOut(*child, chain)) continue;
        const LayerPtr current =
            existingChild(existing, out.size(), instanceChildId(instance.id, baseChildId(child->id)));
        out.push_back(buildCopy(child, instance, chain, current));
    }
    return out;
}

// ---------------------------------------------------------------- synchronisation

// A group with a component link and where it stands: the frame's index and
// the positions from the frame's layer list down to the group. Positions stay
// valid while instances are rebuilt: synchronisation replaces records but
// never adds or removes layers outside instances.
struct Site {
    LayerPtr group;
    bool insideInstance = false;
    size_t frame = 0;
    std::vector<size_t> path;
};

void collectSites(const LayerList& layers, bool inside, size_t frame, std::vector<size_t>& path,
                  std::vector<Site>& out) {
    for (size_t i = 0; i < layers.size(); ++i) {
        const LayerPtr& l = layers[i];
        if (!l->isGroup()) continue;
        path.push_back(i);
        if (l->component) out.push_back(Site{l, inside, frame, path});
        collectSites(l->children, inside || isComponentInstance(*l), frame, path, out);
        path.pop_back();
    }
}

std::vector<Site> collectFrameSites(const Frame& frame, size_t index) {
    std::vector<Site> out;
    std::vector<size_t> path;
    collectSites(frame.layers, false, index, path, out);
    return out;
}

const LayerPtr& layerAt(const Project& p, const Site& s) {
    const LayerList* list = &p.frames[s.frame]->layers;
    const LayerPtr* at = nullptr;
    for (size_t i : s.path) {
        at = &(*list)[i];
        list = &(*at)->children;
    }
    return *at;
}

void replaceIn(LayerList& layers, const std::vector<size_t>& path, size_t depth, LayerPtr next) {
    LayerPtr& slot = layers[path[depth]];
    if (depth + 1 == path.size()) {
        slot = std::move(next);
        return;
    }
    Layer parent = *slot;
    replaceIn(parent.children, path, depth + 1, std::move(next));
    slot = std::make_shared<const Layer>(std::move(parent));
}

// Puts each record in its site, copying every frame once.
void replaceSites(Project& p, std::vector<std::pair<const Site*, LayerPtr>>& replacements) {
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const auto& a, const auto& b) { return a.first->frame < b.first->frame; });
    for (size_t i = 0; i < replacements.size();) {
        const size_t frame = replacements[i].first->frame;
        Frame copy = *p.frames[frame];
        for (; i < replacements.size() && replacements[i].first->frame == frame; ++i)
            replaceIn(copy.layers, replacements[i].first->path, 0, std::move(replacements[i].second));
        p.frames[frame] = std::make_shared<const Frame>(std::move(copy));
    }
    replacements.clear();
}

// A component as it stood when it was last in step: its groups outside
// instances in document order, and which of them is the main.
struct InStep {
    std::vector<LayerPtr> groups;
    LayerPtr main;
};

std::vector<LayerPtr> currentGroups(const Project& p, const std::vector<const Site*>& sites) {
    std::vector<LayerPtr> out;
    out.reserve(sites.size());
    for (const Site* s : sites) out.push_back(layerAt(p, *s));
    return out;
}

// The main child that each child of an in-step instance was copied from.
std::vector<std::pair<const Layer*, LayerPtr>> copiedFrom(const Layer& main, const Layer& instance,
                                                          const QString& componentId) {
    std::vector<std::pair<const Layer*, LayerPtr>> out;
    const std::vector<QString> chain{componentId};
    size_t next = 0;
    for (const LayerPtr& child : main.children) {
        if (leftOut(*child, chain)) continue;
        if (next >= instance.children.size()) return {};
        out.emplace_back(child.get(), instance.children[next++]);
    }
    if (next != instance.children.size()) return {};
    return out;
}

// The children of an instance built from the main. When the instance still
// holds what it held when last in step (same children, same overrides), the
// copies of main children that haven't changed since are kept as they are.
LayerList instanceChildren(const Layer& main, const Layer& instance, const QString& componentId,
                           const InStep* before) {
    std::vector<std::pair<const Layer*, LayerPtr>> reuse;
    if (before && before->main) {
        for (const LayerPtr& g : before->groups) {
            if (g->id != instance.id || g == before->main) continue;
            if (g->children == instance.children && g->component->overrides == instance.component->overrides)
                reuse = copiedFrom(*before->main, *g, componentId);
            break;
        }
    }
    std::vector<QString> chain{componentId};
    LayerList out;
    out.reserve(main.children.size());
    for (const LayerPtr& child : main.children) {
        if (leftOut(*child, chain)) continue;
        const auto hit =
            std::find_if(reuse.begin(), reuse.end(), [&](const auto& r) { return r.first == child.get(); });
        if (hit != reuse.end()) {
            out.push_back(hit->second);
            continue;
        }
        const LayerPtr current =
            existingChild(&instance.children, out.size(), instanceChildId(instance.id, baseChildId(child->id)));
        out.push_back(buildCopy(child, instance, chain, current));
    }
    return out;
}

// Brings the instances of one component in step with its main.
void syncOne(Project& project, const QString& id, const std::vector<const Site*>& sites, const InStep* before) {
    size_t mainAt = 0;
    for (size_t i = 0; i < sites.size(); ++i)
        if (layerAt(project, *sites[i])->component->main) {
            mainAt = i;
            break;
        }
    std::vector<std::pair<const Site*, LayerPtr>> replacements;
    LayerPtr main = layerAt(project, *sites[mainAt]);
    if (!main->component->main) {
        // The main was deleted: the first instance takes its place.
        main = update(main, [](Layer& g) {
            g.component->main = true;
            unlockLayers(g.children);
        });
        replacements.emplace_back(sites[mainAt], main);
        replaceSites(project, replacements);
    }
    for (size_t i = 0; i < sites.size(); ++i) {
        if (i == mainAt) continue;
        const LayerPtr& group = layerAt(project, *sites[i]);
        LayerList built = instanceChildren(*main, *group, id, before);
        const bool same = built == group->children && !group->component->main && group->width == main->width &&
                          group->height == main->height && group->mask == main->mask;
        if (same) continue;
        Layer g = *group;
        g.component->main = false;
        g.children = std::move(built);
        g.width = main->width;
        g.height = main->height;
        g.mask = main->mask;
        replacements.emplace_back(sites[i], std::make_shared<const Layer>(std::move(g)));
    }
    replaceSites(project, replacements);
}

}  // namespace

std::vector<ComponentGroupRef> collectComponentGroups(const Project& project) {
    std::vector<ComponentGroupRef> out;
    for (size_t i = 0; i < project.frames.size(); ++i)
        for (Site& s : collectFrameSites(*project.frames[i], i)) out.push_back({std::move(s.group), s.insideInstance});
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
    return buildChildren(mainChildren, instance, chain, nullptr);
}

void unlockLayers(LayerList& layers) {
    for (LayerPtr& l : layers)
        l = update(l, [](Layer& x) {
            x.locked = false;
            unlockLayers(x.children);
        });
}

void syncComponents(Project& project) { syncComponentsSince(project, nullptr); }

void syncComponentsSince(Project& project, const Project* previous) {
    if (previous && project.frames == previous->frames && project.components == previous->components) return;

    // The groups of every frame; of the previous document only those of the
    // frames that changed, when the frame list kept its length.
    const bool sameShape = previous && previous->frames.size() == project.frames.size();
    std::vector<Site> sites;
    std::vector<std::vector<Site>> previousSites(sameShape ? project.frames.size() : 0);
    for (size_t i = 0; i < project.frames.size(); ++i) {
        std::vector<Site> here = collectFrameSites(*project.frames[i], i);
        if (sameShape && project.frames[i] != previous->frames[i])
            previousSites[i] = collectFrameSites(*previous->frames[i], i);
        sites.insert(sites.end(), std::make_move_iterator(here.begin()), std::make_move_iterator(here.end()));
    }
    if (sites.empty() && !project.components) return;

    // Components in order of first appearance, each with its groups outside instances.
    std::vector<QString> order;
    std::map<QString, std::vector<const Site*>> byId;
    std::map<QString, QString> firstName;
    for (const Site& s : sites) {
        const QString& id = s.group->component->id;
        if (!firstName.count(id)) {
            order.push_back(id);
            firstName[id] = s.group->name;
        }
        if (!s.insideInstance) byId[id].push_back(&s);
    }

    std::vector<ComponentEntry> registry;
    if (project.components)
        for (const auto& e : *project.components)
            if (firstName.count(e.id)) registry.push_back(e);
    for (const QString& id : order) {
        if (std::none_of(registry.begin(), registry.end(), [&](const ComponentEntry& e) { return e.id == id; }))
            registry.push_back(ComponentEntry{id, firstName[id], Json::object()});
    }
    if (registry.empty()) project.components.reset();
    else if (!project.components || *project.components != registry) project.components = registry;

    // What was in step before this change: the groups of the previous
    // document, from the frames that didn't change and from the previous
    // version of those that did.
    std::map<QString, InStep> inStep;
    if (previous) {
        std::vector<const Site*> before;
        std::vector<Site> rest;
        if (sameShape) {
            for (const Site& s : sites)
                if (project.frames[s.frame] == previous->frames[s.frame]) before.push_back(&s);
            for (const auto& frameSites : previousSites)
                for (const Site& s : frameSites) before.push_back(&s);
            std::stable_sort(before.begin(), before.end(),
                             [](const Site* a, const Site* b) { return a->frame < b->frame; });
        } else {
            for (size_t i = 0; i < previous->frames.size(); ++i) {
                std::vector<Site> here = collectFrameSites(*previous->frames[i], i);
                rest.insert(rest.end(), std::make_move_iterator(here.begin()), std::make_move_iterator(here.end()));
            }
            for (const Site& s : rest) before.push_back(&s);
        }
        for (const Site* s : before) {
            if (s->insideInstance) continue;
            InStep& entry = inStep[s->group->component->id];
            entry.groups.push_back(s->group);
            if (!entry.main && s->group->component->main) entry.main = s->group;
        }
    }

    // A component is brought in step when its groups differ from when it was
    // last in step. Rebuilding instances changes a main that holds an
    // instance of another component, so this repeats until nothing changes.
    constexpr int maxPasses = 16;
    for (int pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        for (const QString& id : order) {
            const auto found = byId.find(id);
            if (found == byId.end()) continue;
            const std::vector<const Site*>& groupSites = found->second;
            const auto known = inStep.find(id);
            if (known != inStep.end() && known->second.groups == currentGroups(project, groupSites)) continue;
            syncOne(project, id, groupSites, known != inStep.end() ? &known->second : nullptr);
            InStep now;
            now.groups = currentGroups(project, groupSites);
            for (const LayerPtr& g : now.groups)
                if (g->component->main) {
                    now.main = g;
                    break;
                }
            inStep[id] = std::move(now);
            changed = true;
        }
        if (!changed) break;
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
    if (selected.size() == 1 && selected[0]->isGroup() && selected[0]->component) return selected[0]->component->id;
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
        inst.x += 40;
        inst.y += 40;
    }
    for (AnimationBlock& b : inst.animations) b.id = createId();
    inst.locked = false;
    inst.visible = true;
    inst.children.clear();
    inst.component = ComponentLink{componentId, false, std::nullopt, Json::object()};
    return addLayer(store, ui, std::move(inst));
}

namespace {

void detachInside(LayerList& layers) {
    for (LayerPtr& l : layers)
        l = update(l, [](Layer& x) {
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
    ui.setEnteredGroupId(loc && loc->parent ? std::optional<QString>(loc->parent->id) : std::nullopt);
    selectLayers(ui, {main->group->id});
}

}  // namespace tovasco::model
