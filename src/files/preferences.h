#pragma once
// The user's settings (what opens at launch, new-project size and frame
// length, autosave interval, export folder), kept as JSON text in local
// storage under "tovasco-preferences". Reading never fails: every field falls
// back to its default on its own, and fields nobody names are dropped.

#include "base/signal.h"
#include "document/records.h"

#include <QString>
#include <array>
#include <optional>

namespace tovasco::engine {

class LocalStorage;

inline constexpr const char* kPreferencesKey = "tovasco-preferences";

struct NewProjectPreferences {
    std::optional<QString> presetId;
    double width = 1080;
    double height = 1080;
    double frameSeconds = 3;
    bool operator==(const NewProjectPreferences&) const = default;
};

// What a new project gets before the person chooses: the square size, 3 s frames.
inline NewProjectPreferences defaultNewProjectPreferences() { return {QString("square"), 1080, 1080, 3}; }

struct Preferences {
    QString launch = "blank";  // "blank" or "last"
    // Made by a function: g++ 12 takes the optional text of an aggregate
    // default for possibly uninitialised (-Wmaybe-uninitialized).
    NewProjectPreferences newProject = defaultNewProjectPreferences();
    QString autosave = "change";  // "change", "30s" or "2min"
    std::optional<QString> exportFolder;
    bool operator==(const Preferences&) const = default;
};

struct AutosaveOption {
    const char* value;
    const char* label;
    int delayMs;
};

// The choices of `autosave`, in the order the Preferences dialog lists them.
inline constexpr std::array<AutosaveOption, 3> autosaveOptions{{
    {"change", "After every change", 2000},
    {"30s", "Every 30 seconds", 30000},
    {"2min", "Every 2 minutes", 120000},
}};

inline constexpr int kDefaultAutosaveDelayMs = 2000;

// Applies the reading rules; a value that isn't an object reads as {}.
Preferences parsePreferences(const model::Json& value);
// The record as stored (only the named fields).
model::Json preferencesToJson(const Preferences& preferences);
// Reads and parses the stored record; a missing key, broken JSON or storage
// that can't be read gives the defaults. `storage` may be null.
Preferences loadPreferences(const LocalStorage* storage);

// The delay of an autosave choice; 2,000 ms for a value that isn't one.
int autosaveDelayMs(const QString& value);

// A new project with the preferred canvas (and its size preset when set) and
// one frame of the preferred length.
model::ProjectPtr createProjectFromPreferences(const Preferences& preferences);

// The preferences of the running program. Changes are written through at
// once; a write that fails is ignored and the new values still apply.
class PreferencesStore {
public:
    // Reads the stored record (loadPreferences). `storage` may be null: the
    // store then only holds values in memory.
    explicit PreferencesStore(LocalStorage* storage);

    const Preferences& preferences() const { return preferences_; }
    // Merges `partial` over the current record at the top level (a partial
    // `newProject` replaces the whole of it), re-applies the reading rules,
    // makes the result current and writes it.
    void update(const model::Json& partial);
    // Back to the defaults; the stored record is removed.
    void reset();
    int autosaveDelayMs() const { return engine::autosaveDelayMs(preferences_.autosave); }

    base::Signal<> changed;

private:
    LocalStorage* storage_;
    Preferences preferences_;
};

}  // namespace tovasco::engine
