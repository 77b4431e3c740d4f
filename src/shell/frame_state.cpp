/*
 * Holds the state around the document: open dialogs, the theme and the panel layout, along with
 * helpers for titles and number fields. The stores emit a signal after a change so that widgets
 * can follow. Theme and layout also go to local storage, where a failed read counts as nothing
 * stored and a failed write is let pass.
 */
#include "shell/frame_state.h"

#include "base/numbers.h"
#include "files/storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <exception>

namespace tovasco::ui {

void DialogStore::openDialog(const QString& id) {
    // Opening replaces every other open dialog. If this one is already the only one open, nothing
    // changes and no signal goes out.
    if (open_.size() == 1 && open_.contains(id)) return;
    open_ = {id};
    changed.emit();
}

void DialogStore::setDialogOpen(const QString& id, bool open) {
    const bool was = open_.contains(id);
    // Unlike openDialog, this leaves other dialogs as they are, and it signals only a real change.
    if (was == open) return;
    if (open) open_.insert(id);
    else open_.erase(id);
    changed.emit();
}

// Anything but the three known words, a missing entry included, becomes "dark".
QString parseTheme(const std::optional<QString>& stored) {
    if (stored && (*stored == "light" || *stored == "dark" || *stored == "system")) return *stored;
    return QStringLiteral("dark");
}

QString effectiveTheme(const QString& theme, bool systemPrefersDark) {
    if (theme == "light") return theme;
    if (theme == "system") return systemPrefersDark ? QStringLiteral("dark") : QStringLiteral("light");
    return QStringLiteral("dark");
}

namespace {
std::optional<QString> readItem(engine::LocalStorage* storage, const QString& key) {
    if (!storage) return std::nullopt;
    try {
        return storage->getItem(key);
    } catch (const engine::StorageError&) {
        return std::nullopt;
    }
}
}  // namespace

ThemeStore::ThemeStore(engine::LocalStorage* storage, SystemColorScheme system)
    : storage_(storage), system_(std::move(system)), theme_(parseTheme(readItem(storage, kThemeKey))) {
    // The listener captures this store's address, so the store must stay where it is for as long
    // as the system can call back.
    if (system_.listen) system_.listen([this] { systemChanged(); });
}

QString ThemeStore::effective() const {
    return effectiveTheme(theme_, systemPrefersDark());
}

void ThemeStore::setTheme(const QString& theme) {
    const QString next = parseTheme(theme);
    // Written even when the theme is unchanged, so a choice equal to the default is still stored.
    if (storage_) {
        try {
            storage_->setItem(kThemeKey, next);
        } catch (const engine::StorageError&) {
            // The choice still holds for this run.
        }
    }
    if (next == theme_) return;
    theme_ = next;
    changed.emit();
}

void ThemeStore::systemChanged() {
    // With a fixed theme the system's colours make no difference to the result, so listeners
    // aren't troubled.
    if (theme_ == "system") changed.emit();
}

// Outermost group first, an order EditorLayout relies on. After a panel's id come its default,
// minimum and maximum in pixels, then its maximum in percent.
const std::vector<PanelGroupLayout>& editorLayoutGroups() {
    static const std::vector<PanelGroupLayout> groups{
        {"editor-main",
         false,
         {{"work-panel", std::nullopt, 584, std::nullopt, std::nullopt}, {"right-panel", 300, 260, 440, std::nullopt}},
         "Resize right panel"},
        {"editor-work",
         true,
         {{"design-panel", std::nullopt, 200, std::nullopt, std::nullopt},
          {"timeline-panel", 360, 140, std::nullopt, 60.0}},
         "Resize timeline"},
        {"editor-design",
         false,
         {{"left-panel", 272, 224, 432, std::nullopt}, {"canvas-panel", std::nullopt, 360, std::nullopt, std::nullopt}},
         "Resize left panel"},
    };
    return groups;
}

std::optional<QMap<QString, double>> LayoutStore::stored(const QString& group) const {
    const auto text = readItem(storage_, kLayoutKeyPrefix + group);
    if (!text) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject()) return std::nullopt;
    QMap<QString, double> sizes;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One bad value discards the whole group, because the shares belong together and the rest
        // would no longer fit.
        if (!it.value().isDouble()) return std::nullopt;
        const double pc = it.value().toDouble();
        if (!std::isfinite(pc) || pc < 0 || pc > 100) return std::nullopt;
        sizes.insert(it.key(), pc);
    }
    return sizes;
}

void LayoutStore::storeSizes(const PanelGroupLayout& group, const QList<int>& sizes) {
    // Sizes are matched to panels by position, so a list of another length can't be stored.
    if (!storage_ || sizes.size() != static_cast<qsizetype>(group.panels.size())) return;
    double total = 0;
    for (int s : sizes) total += s;
    if (total <= 0) return;
    QJsonObject object;
    // Pixels become shares of the total, rounded to two decimals: 272 and 1000 give 21.38 and
    // 78.62. This lets a layout carry over to a window of another size.
    for (size_t i = 0; i < group.panels.size(); ++i)
        object.insert(group.panels[i].id, base::roundToHundredths(sizes[static_cast<qsizetype>(i)] * 100.0 / total));
    try {
        storage_->setItem(kLayoutKeyPrefix + group.id,
                          QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    } catch (const engine::StorageError&) {
        // The layout just isn't kept.
    }
}

void LayoutStore::reset() {
    if (storage_) {
        try {
            // The prefix limits the removal to layout entries; the theme isn't read from under it.
            for (const QString& key : storage_->keys(kLayoutKeyPrefix)) storage_->removeItem(key);
        } catch (const engine::StorageError&) {
        }
    }
    // The version rises even when storage is absent or fails, so the screen is rebuilt in any
    // case.
    ++version_;
    versionChanged.emit();
}

QString formatWindowTitle(const QString& name, bool edited, bool isMac) {
    // An edited "Film" becomes "Film — Edited — " and the product name on a Mac, and "*Film - "
    // and the product name elsewhere.
    if (isMac) return name + (edited ? QStringLiteral(" — Edited") : QString()) + QStringLiteral(" — ") + kProductName;
    return (edited ? QStringLiteral("*") : QString()) + name + QStringLiteral(" - ") + kProductName;
}

QString windowTitleName(const std::optional<engine::FileRef>& ref, const QString& projectName) {
    if (ref) {
        const QString stripped = engine::stripProjectExtension(ref->name);
        // A file name that is nothing but the extension leaves no text, so the project's own name
        // is used instead.
        if (!stripped.isEmpty()) return stripped;
    }
    return projectName;
}

// Empty or unreadable text gives nullopt, which is distinct from a typed 0.
std::optional<double> commitNumberText(const QString& text, double lo, double hi, bool whole) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    // Out-of-range input is pulled to the nearest limit, so 250 with limits 0 and 100 gives 100.
    // lo must not exceed hi, and rounding comes afterwards, so whole-number fields need whole
    // limits.
    value = std::clamp(value, lo, hi);
    if (whole) value = base::roundHalfUp(value);
    return value;
}

bool isProjectFileName(const QString& name) { return name.endsWith(QStringLiteral(".tovmo"), Qt::CaseInsensitive); }

}  // namespace tovasco::ui
