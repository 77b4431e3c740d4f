/*
 * Turns the stored JSON text into a settings record and back, and holds the record in use. Loaded
 * text and merged updates both pass through parsePreferences, so its limits and defaults apply
 * whichever way a value arrives. An update goes from record to JSON, is merged, parsed again,
 * written and only then announced, so listeners already see the new values. The record in memory
 * is what counts: a standard exception from storage doesn't undo a change.
 */
#include "files/preferences.h"

#include "base/numbers.h"
#include "document/factories.h"
#include "files/storage.h"

#include <cmath>
#include <exception>

namespace tovasco::engine {
namespace {

using model::Json;

QString textOf(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// A missing, non-numeric or non-finite side becomes 1080, but a finite number out of range is
// clamped: 5000 gives 4096 and 3 gives 16. Both bounds are whole, so rounding afterwards can't
// leave the range.
double readSide(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return 1080;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return 1080;
    return base::roundHalfUp(base::clampNumber(value, 16, 4096));
}

Json numberJson(double value) {
    // Whole values are stored as integers, so 1080 isn't written as 1080.0. The limit lies below
    // 2^53 (about 9.007e15), where doubles still hold whole numbers exactly and the cast can't
    // overflow.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15) {
        return Json(static_cast<std::int64_t>(value));
    }
    return Json(value);
}

}  // namespace

Preferences parsePreferences(const Json& value) {
    static const Json empty = Json::object();
    const Json& object = value.is_object() ? value : empty;
    Preferences result;

    if (auto it = object.find("launch"); it != object.end() && it->is_string()) {
        const QString launch = textOf(*it);
        if (launch == "last") result.launch = launch;
    }

    if (auto it = object.find("newProject"); it != object.end() && it->is_object()) {
        const Json& np = *it;
        // This starts from the struct's own defaults, not from defaultNewProjectPreferences: an
        // object without `presetId` ends up with no preset rather than "square".
        NewProjectPreferences parsed;
        if (auto p = np.find("presetId"); p != np.end() && p->is_string()) parsed.presetId = textOf(*p);
        parsed.width = readSide(np, "width");
        parsed.height = readSide(np, "height");
        if (auto f = np.find("frameSeconds"); f != np.end() && f->is_number()) {
            // Unlike the sides, a length out of range isn't clamped: 90 falls back to 3 seconds.
            const double seconds = f->get<double>();
            if (seconds >= 0.1 && seconds <= 60) parsed.frameSeconds = seconds;
        }
        result.newProject = parsed;
    }

    if (auto it = object.find("autosave"); it != object.end() && it->is_string()) {
        const QString autosave = textOf(*it);
        for (const auto& option : autosaveOptions) {
            if (autosave == option.value) result.autosave = autosave;
        }
    }

    if (auto it = object.find("exportFolder"); it != object.end() && it->is_string()) {
        const QString folder = textOf(*it);
        if (!folder.isEmpty()) result.exportFolder = folder;
    }
    return result;
}

Json preferencesToJson(const Preferences& p) {
    Json newProject = Json::object();
    if (p.newProject.presetId) newProject["presetId"] = p.newProject.presetId->toStdString();
    newProject["width"] = numberJson(p.newProject.width);
    newProject["height"] = numberJson(p.newProject.height);
    newProject["frameSeconds"] = numberJson(p.newProject.frameSeconds);
    Json out = Json::object();
    out["launch"] = p.launch.toStdString();
    out["newProject"] = std::move(newProject);
    out["autosave"] = p.autosave.toStdString();
    // No folder is written as null, which reads back as no folder; an update with a null
    // `exportFolder` therefore clears it.
    out["exportFolder"] = p.exportFolder ? Json(p.exportFolder->toStdString()) : Json(nullptr);
    return out;
}

Preferences loadPreferences(const LocalStorage* storage) {
    if (!storage) return {};
    try {
        const auto text = storage->getItem(kPreferencesKey);
        if (!text) return parsePreferences(Json::object());
        // Broken text makes the parser throw, which lands in the same handler as a storage failure
        // and gives the defaults.
        return parsePreferences(Json::parse(text->toStdString()));
    } catch (const std::exception&) {
        return {};
    }
}

int autosaveDelayMs(const QString& value) {
    for (const auto& option : autosaveOptions) {
        if (value == option.value) return option.delayMs;
    }
    return kDefaultAutosaveDelayMs;
}

model::ProjectPtr createProjectFromPreferences(const Preferences& preferences) {
    const NewProjectPreferences& np = preferences.newProject;
    return model::createProject([&](model::Project& p) {
        p.canvas.width = np.width;
        p.canvas.height = np.height;
        p.canvas.presetId = np.presetId;
        // The frame list is replaced, so the project has exactly one frame; 2.5 seconds becomes
        // 2500 ms.
        p.frames = {model::createFrame(
            [&](model::Frame& f) { f.durationMs = base::roundHalfUp(np.frameSeconds * 1000); })};
    });
}

PreferencesStore::PreferencesStore(LocalStorage* storage)
    : storage_(storage), preferences_(loadPreferences(storage)) {}

void PreferencesStore::update(const Json& partial) {
    Json merged = preferencesToJson(preferences_);
    if (partial.is_object()) {
        // Keys are replaced whole: {"newProject": {"width": 500}} also drops the preset and
        // returns the height to 1080 and the frame length to 3 seconds.
        for (auto it = partial.begin(); it != partial.end(); ++it) merged[it.key()] = it.value();
    }
    preferences_ = parsePreferences(merged);
    if (storage_) {
        try {
            // The parsed record is written, not `merged`, so unknown keys and rejected values from
            // `partial` never reach storage.
            storage_->setItem(kPreferencesKey, QString::fromStdString(preferencesToJson(preferences_).dump()));
        } catch (const std::exception&) {
            // Not written: the values still apply while the program runs.
        }
    }
    changed.emit();
}

void PreferencesStore::reset() {
    preferences_ = Preferences{};
    if (storage_) {
        try {
            // With the key gone, the next load finds no record and arrives at the same defaults.
            storage_->removeItem(kPreferencesKey);
        } catch (const std::exception&) {
        }
    }
    changed.emit();
}

}  // namespace tovasco::engine
