/*
 * Checks a JSON list of designs, narrows it for display and copies a chosen design into the open
 * project. Parsing drops bad entries but counts them; listing narrows by canvas size, then passes
 * the rest to the word and category filter. Inserting reads the archive, fits the layers to the
 * project's canvas if needed, copies the frames under fresh ids and only then changes the project,
 * in a single store.apply. One copier serves a whole template, so references between its frames,
 * layers and components still agree afterwards.
 */
#include "files/templates.h"

#include "document/canvas_resize.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "files/project_archive.h"
#include "render/prepare_render.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using model::Json;

const QStringList& templateCategories() {
    static const QStringList categories{QStringLiteral("Social media"), QStringLiteral("Video titles"),
                                        QStringLiteral("Text"), QStringLiteral("Backgrounds")};
    return categories;
}

namespace {

// A missing key, a value of another type and an empty text all give nothing; a text of blanks
// passes.
std::optional<QString> requiredText(const Json& entry, const char* key) {
    if (!entry.contains(key) || !entry[key].is_string()) return std::nullopt;
    QString text = QString::fromStdString(entry[key].get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The value is read as a double so that 1080.0 counts as 1080, while 1080.5, 0 and -3 give
// nothing. The upper bound keeps the cast within the range of int.
std::optional<int> positiveInteger(const Json& entry, const char* key) {
    if (!entry.contains(key) || !entry[key].is_number()) return std::nullopt;
    const double value = entry[key].get<double>();
    if (!(value > 0) || value != std::floor(value) || value > 1e9) return std::nullopt;
    return static_cast<int>(value);
}

// The entry, or nothing when it breaks a rule.
std::optional<TemplateEntry> readEntry(const Json& entry) {
    if (!entry.is_object()) return std::nullopt;
    TemplateEntry out;
    const auto id = requiredText(entry, "id");
    const auto name = requiredText(entry, "name");
    const auto size = requiredText(entry, "size");
    const auto thumbnail = requiredText(entry, "thumbnail");
    const auto file = requiredText(entry, "file");
    const auto width = positiveInteger(entry, "width");
    const auto height = positiveInteger(entry, "height");
    if (!id || !name || !size || !thumbnail || !file || !width || !height) return std::nullopt;
    out.id = *id;
    out.name = *name;
    out.size = *size;
    out.thumbnail = *thumbnail;
    out.file = *file;
    out.width = *width;
    out.height = *height;
    // From here on the fields are optional: an absent one keeps the default from TemplateEntry,
    // but one of the wrong type rejects the whole entry instead of being skipped.
    if (entry.contains("tags")) {
        if (!entry["tags"].is_array()) return std::nullopt;
        for (const Json& tag : entry["tags"]) {
            if (!tag.is_string()) return std::nullopt;
            out.tags.append(QString::fromStdString(tag.get<std::string>()));
        }
    }
    if (entry.contains("category")) {
        if (!entry["category"].is_string()) return std::nullopt;
        out.category = QString::fromStdString(entry["category"].get<std::string>());
        if (!templateCategories().contains(out.category)) return std::nullopt;
    }
    if (entry.contains("family")) {
        const auto family = requiredText(entry, "family");
        if (!family) return std::nullopt;
        out.family = family;
    }
    if (entry.contains("animated")) {
        if (!entry["animated"].is_boolean()) return std::nullopt;
        out.animated = entry["animated"].get<bool>();
    }
    if (entry.contains("durationMs")) {
        if (!entry["durationMs"].is_number()) return std::nullopt;
        const double ms = entry["durationMs"].get<double>();
        if (!(ms > 0) || !std::isfinite(ms)) return std::nullopt;
        out.durationMs = ms;
    }
    return out;
}

// Old ids to new ones, chosen the first time an old id is met.
class IdTable {
public:
    QString operator()(const QString& old) {
        auto it = ids_.find(old);
        if (it == ids_.end()) it = ids_.insert(old, model::createId());
        return *it;
    }
    // Looks without adding, so asking about an id doesn't make it count as met.
    bool met(const QString& old) const { return ids_.contains(old); }

private:
    QHash<QString, QString> ids_;
};

struct TemplateCopier {
    IdTable layers;
    IdTable components;

    // An instance child's id is the instance's id, "~" and the base child's
    // id; each part is mapped on its own, so the copy keeps the link.
    QString layerId(const QString& id) {
        // Splits from the back: "a~b~c" puts the new id of c in tail, then that of b in front of
        // it, and a is left over as rest. An id without "~" goes straight through the table.
        QString rest = id;
        QStringList tail;
        for (qsizetype at = rest.lastIndexOf(u'~'); at >= 0; at = rest.lastIndexOf(u'~')) {
            tail.prepend(layers(rest.mid(at + 1)));
            rest.truncate(at);
        }
        tail.prepend(layers(rest));
        return tail.join(u'~');
    }

    // The copied record at first points to the same children as the source, so each pointer is
    // replaced by a recursive copy instead of changing the shared child.
    model::LayerPtr layer(const model::Layer& source) {
        auto copy = std::make_shared<model::Layer>(source);
        copy->id = layerId(source.id);
        for (model::AnimationBlock& block : copy->animations) block.id = model::createId();
        for (model::LayerPtr& child : copy->children) child = layer(*child);
        if (copy->component) {
            // Going through the table also marks the component as met, which is how
            // copyTemplateContent knows to bring its entry along.
            copy->component->id = components(copy->component->id);
            // Override keys are layer ids and have to follow the same renaming, or they would name
            // layers the copy doesn't have.
            if (copy->component->overrides)
                for (auto& [key, value] : *copy->component->overrides) key = layerId(key);
        }
        return copy;
    }
};

}  // namespace

TemplateIndex parseTemplateIndex(const Json& value) {
    TemplateIndex index;
    if (!value.is_array()) {
        index.invalid = 1;
        return index;
    }
    QSet<QString> ids;
    for (const Json& entry : value) {
        std::optional<TemplateEntry> read = readEntry(entry);
        // The first valid entry with an id wins. An invalid one doesn't reserve its id, so a later
        // valid entry with the same id is still listed.
        if (!read || ids.contains(read->id)) {
            ++index.invalid;
            continue;
        }
        ids.insert(read->id);
        index.templates.push_back(std::move(*read));
    }
    return index;
}

bool matchesCanvasSize(const TemplateEntry& entry, const model::Canvas& canvas) {
    if (entry.width == canvas.width && entry.height == canvas.height) return true;
    // Cross products avoid the rounding of a division: 1080 x 1920 fits a 720 x 1280 canvas
    // because 1080 * 1280 and 1920 * 720 are both 1382400. Doubles also hold products that would
    // overflow an int.
    return static_cast<double>(entry.width) * canvas.height == static_cast<double>(entry.height) * canvas.width;
}

std::vector<TemplateEntry> filterTemplates(const std::vector<TemplateEntry>& entries, const TemplateFilter& filter) {
    const QString query = filter.query.trimmed().toLower();
    std::vector<TemplateEntry> out;
    for (const TemplateEntry& e : entries) {
        // Only the entry's side is lowered, so filter.size must already be in lower case;
        // categories are compared exactly.
        if (filter.size != u"all" && e.size.toLower() != filter.size) continue;
        if (filter.category != u"all" && e.category != filter.category) continue;
        // The query is searched as one phrase in the joined text: with name "Big Sale" and family
        // "Neon", "sale neon" matches. An empty query is contained in every text and filters
        // nothing.
        const QString words =
            (e.name + QLatin1Char(' ') + e.family.value_or(QString()) + QLatin1Char(' ') + e.tags.join(u' ')).toLower();
        if (!words.contains(query)) continue;
        out.push_back(e);
    }
    return out;
}

TemplateListing listTemplates(const std::vector<TemplateEntry>& index, const model::Canvas& canvas,
                              const QString& sizeFilter, const QString& category, const QString& query) {
    std::vector<TemplateEntry> sized;
    for (const TemplateEntry& e : index)
        if (sizeFilter != u"this" || matchesCanvasSize(e, canvas)) sized.push_back(e);
    TemplateListing listing;
    // Categories come from the size-matched entries before the query applies, so typing a query
    // doesn't make them disappear.
    for (const QString& c : templateCategories())
        if (std::any_of(sized.begin(), sized.end(), [&](const TemplateEntry& e) { return e.category == c; }))
            listing.categories.append(c);
    TemplateFilter filter;
    filter.query = query;
    filter.category = listing.categories.contains(category) ? category : QStringLiteral("all");
    listing.shown = filterTemplates(sized, filter);
    // With a blank query the list is empty only when no entry passed the size test, since a
    // category is used only if one of them has it. Hence the hint about sizes in that case.
    if (listing.shown.empty())
        listing.emptyText = sizeFilter == u"this" && query.trimmed().isEmpty() && !index.empty()
                                ? QStringLiteral("No templates for this size. Try All sizes.")
                                : QStringLiteral("No templates match.");
    return listing;
}

QString addedFramesText(int count) {
    return QStringLiteral("Added %1 %2").arg(count).arg(count == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
}

QString unlistedTemplatesText(int invalid) {
    return QStringLiteral("%1 %2 couldn't be listed")
        .arg(invalid)
        .arg(invalid == 1 ? QStringLiteral("template") : QStringLiteral("templates"));
}

CopiedTemplate copyTemplateContent(const model::Project& project) {
    TemplateCopier copier;
    CopiedTemplate out;
    // Frames are copied before components because walking the layers is what fills
    // copier.components; the other way round no component would be met.
    for (const model::FramePtr& frame : project.frames) {
        auto copy = std::make_shared<model::Frame>(*frame);
        copy->id = model::createId();
        for (model::LayerPtr& layer : copy->layers) layer = copier.layer(*layer);
        out.frames.push_back(std::move(copy));
    }
    if (project.components) {
        for (const model::ComponentEntry& entry : *project.components) {
            if (!copier.components.met(entry.id)) continue;  // nothing uses it
            model::ComponentEntry copy = entry;
            copy.id = copier.components(entry.id);
            out.components.push_back(std::move(copy));
        }
    }
    return out;
}

int insertTemplate(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets, const QByteArray& bytes) {
    ReadOptions options;
    options.store = &assets;
    model::ProjectPtr read = readProjectArchive(bytes, options);
    const model::Canvas& target = store.project()->canvas;
    // Only equal pixel sizes skip this; the same proportions at another size still need a new
    // layout.
    if (read->canvas.width != target.width || read->canvas.height != target.height) {
        // Text is measured with its own fonts before the layers move.
        prepareProjectForRender(*read);
        auto relaid = std::make_shared<model::Project>(*read);
        for (model::FramePtr& frame : relaid->frames) {
            auto copy = std::make_shared<model::Frame>(*frame);
            copy->layers = model::relayoutLayers(frame->layers, read->canvas, target, QStringLiteral("smart"));
            model::refreshLayerMetrics(copy->layers);
            frame = std::move(copy);
        }
        read = std::move(relaid);
    }
    CopiedTemplate copied = copyTemplateContent(*read);
    if (copied.frames.empty()) return 0;
    const model::FramePtr activeFrame = model::getActiveFrame(store, ui);
    const std::optional<QString> active = activeFrame ? std::optional<QString>(activeFrame->id) : std::nullopt;
    store.apply([&](model::Project& project) {
        // New frames go to the end unless the active one is found: with A, B, C and B active,
        // inserting X and Y gives A, B, X, Y, C.
        auto at = project.frames.end();
        for (auto it = project.frames.begin(); it != project.frames.end(); ++it)
            if (active && (*it)->id == *active) at = it + 1;
        // The pointers are copied, not moved, because copied.frames is still read after apply().
        project.frames.insert(at, copied.frames.begin(), copied.frames.end());
        if (!copied.components.empty()) {
            if (!project.components) project.components.emplace();
            project.components->insert(project.components->end(), copied.components.begin(), copied.components.end());
        }
    });
    // Comes after apply() so that the id names a frame the project already has.
    ui.setActiveFrame(copied.frames.front()->id);
    return static_cast<int>(copied.frames.size());
}

}  // namespace tovasco::engine
