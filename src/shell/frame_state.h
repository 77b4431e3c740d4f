#pragma once
// The editor frame's small stores and rules, without widgets: which app
// dialog is open, the colour theme, the stored panel layout, the window
// title, the number fields' commit rule and the once-per-run keys.

#include "base/signal.h"
#include "files/file_ref.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>

namespace tovasco::engine {
class LocalStorage;
}

namespace tovasco::ui {

inline const QString kProductName = QStringLiteral("Tovasco Motion");
inline const QString kAppVersion = QStringLiteral("1.0.2");

// ---- App dialogs: at most one open at a time.

inline const QStringList kDialogIds{"export", "preview", "resize-copy", "preferences", "shortcuts", "about", "licenses"};

class DialogStore {
public:
    // Opens `id` and closes every other app dialog.
    void openDialog(const QString& id);
    // Sets one flag (a dialog closing itself).
    void setDialogOpen(const QString& id, bool open);
    bool isOpen(const QString& id) const { return open_.contains(id); }
    // The open dialog, or "" when none is.
    QString openId() const { return open_.empty() ? QString() : *open_.begin(); }
    base::Signal<> changed;

private:
    std::set<QString> open_;
};

// ---- Theme: "light", "dark" or "system", stored under "theme".

inline constexpr const char* kThemeKey = "theme";

// A stored value that isn't one of the three counts as "dark".
QString parseTheme(const std::optional<QString>& stored);
// "dark" or "light": the theme itself, or for "system" what the desktop prefers.
QString effectiveTheme(const QString& theme, bool systemPrefersDark);

// The desktop's dark-mode setting: whether it prefers dark, and a way to
// hear about changes.
struct SystemColorScheme {
    std::function<bool()> prefersDark;
    // Calls the handler on every change of the setting.
    std::function<void(std::function<void()>)> listen;
};

class ThemeStore {
public:
    ThemeStore(engine::LocalStorage* storage, SystemColorScheme system);
    const QString& theme() const { return theme_; }
    QString effective() const;
    bool systemPrefersDark() const { return system_.prefersDark ? system_.prefersDark() : true; }
    void setTheme(const QString& theme);
    // The desktop's setting changed; `changed` is emitted while "system" is chosen.
    void systemChanged();
    base::Signal<> changed;

private:
    engine::LocalStorage* storage_;
    SystemColorScheme system_;
    QString theme_;
};

// ---- Panel layout.

inline constexpr const char* kLayoutKeyPrefix = "tovasco-layout:";

struct PanelLayout {
    QString id;
    std::optional<int> defaultPx;  // none: the rest
    int minPx = 0;
    std::optional<int> maxPx;
    std::optional<double> maxPercent;  // of the group's length
};

struct PanelGroupLayout {
    QString id;
    bool vertical = false;
    std::vector<PanelLayout> panels;
    QString handleLabel;  // accessible name of the handle between the two panels
};

// "editor-main", "editor-work", "editor-design", outermost first.
const std::vector<PanelGroupLayout>& editorLayoutGroups();

class LayoutStore {
public:
    explicit LayoutStore(engine::LocalStorage* storage) : storage_(storage) {}
    // The stored percentages of a group by panel id; none when nothing usable is stored.
    std::optional<QMap<QString, double>> stored(const QString& group) const;
    // Stores a group's sizes (pixels, one per panel) as percentages of their sum.
    void storeSizes(const PanelGroupLayout& group, const QList<int>& sizes);
    // Removes every stored group and bumps the version.
    void reset();
    int version() const { return version_; }
    base::Signal<> versionChanged;

private:
    engine::LocalStorage* storage_;
    int version_ = 0;
};

// ---- Window title.

QString formatWindowTitle(const QString& name, bool edited, bool isMac = false);
// The open file's name without the extension, else the project's name.
QString windowTitleName(const std::optional<engine::FileRef>& ref, const QString& projectName);

// ---- Number fields.

// What a number field commits for the typed text: a non-empty finite number
// limited to lo..hi (rounded half up to a whole number when asked), or none.
std::optional<double> commitNumberText(const QString& text, double lo, double hi, bool whole);

// ---- Once per run.

class WarnOnce {
public:
    // True the first time a key is seen.
    bool operator()(const QString& key) { return seen_.insert(key).second; }
    void reset() { seen_.clear(); }

private:
    std::set<QString> seen_;
};

// True when the file name ends in ".tovmo", in any letter case.
bool isProjectFileName(const QString& name);

}  // namespace tovasco::ui
