#pragma once

// The remembered geometry of the editor window, kept in ".window-state.json"
// in the application config folder. Size, position, maximized, decorations and
// full screen are kept; visibility never is, and the splash is never saved.

#include <QJsonObject>
#include <QRect>
#include <QString>

#include <optional>

class QWidget;

namespace tovasco::host {

// Kept flags, in the window-state bit order: size 1, position 2, maximized 4,
// visible 8, decorations 16, fullscreen 32.
inline constexpr unsigned kWindowStateFlags = 0x37;

struct SavedWindowState {
    QRect geometry;  // the normal (not maximized) geometry
    bool maximized = false;
    bool fullscreen = false;
    bool decorated = true;
};

class WindowStateStore {
public:
    explicit WindowStateStore(QString filePath);
    // The default file in the application config folder.
    static QString defaultFilePath();

    std::optional<SavedWindowState> load(const QString& label) const;
    // Writes (atomically) the state of label, keeping other windows' entries.
    bool save(const QString& label, const SavedWindowState& state) const;

    // Applies a saved state to a window before it is first shown; a position
    // that lies on no screen is dropped.
    static void restore(QWidget& window, const SavedWindowState& state);
    static SavedWindowState capture(const QWidget& window);

    const QString& filePath() const { return path_; }

private:
    QString path_;
};

}  // namespace tovasco::host
