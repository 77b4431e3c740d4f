/*
 * Keeps window geometry in one JSON file, one object per window label, and moves it between that
 * file and live widgets. SavedWindowState is the link: capture fills it from a widget for save to
 * write, and load reads it back for restore to apply. The store holds just the path, so load and
 * save each read the file anew.
 */
#include "host/window_state.h"

#include "host/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

namespace tovasco::host {

WindowStateStore::WindowStateStore(QString filePath) : path_(std::move(filePath)) {}

QString WindowStateStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/.window-state.json");
}

// A missing file, broken JSON, an unknown label and a non-numeric size all end as a width or
// height of 0, or fail to open, and so give none.
std::optional<SavedWindowState> WindowStateStore::load(const QString& label) const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(1 << 20));
    const QJsonObject entry = doc.object().value(label).toObject();
    const int width = entry.value(QStringLiteral("width")).toInt();
    const int height = entry.value(QStringLiteral("height")).toInt();
    if (width <= 0 || height <= 0) return std::nullopt;
    SavedWindowState s;
    s.geometry = QRect(entry.value(QStringLiteral("x")).toInt(), entry.value(QStringLiteral("y")).toInt(), width, height);
    s.maximized = entry.value(QStringLiteral("maximized")).toBool();
    s.fullscreen = entry.value(QStringLiteral("fullscreen")).toBool();
    s.decorated = entry.value(QStringLiteral("decorated")).toBool(true);
    return s;
}

bool WindowStateStore::save(const QString& label, const SavedWindowState& state) const {
    QJsonObject root;
    {
        // The inner scope closes the file before it is replaced below. Reading it first keeps the
        // other labels' entries; if it can't be parsed, the root starts empty.
        QFile f(path_);
        if (f.open(QIODevice::ReadOnly)) root = QJsonDocument::fromJson(f.read(1 << 20)).object();
    }
    QJsonObject entry;
    entry.insert(QStringLiteral("width"), state.geometry.width());
    entry.insert(QStringLiteral("height"), state.geometry.height());
    entry.insert(QStringLiteral("x"), state.geometry.x());
    entry.insert(QStringLiteral("y"), state.geometry.y());
    entry.insert(QStringLiteral("maximized"), state.maximized);
    entry.insert(QStringLiteral("fullscreen"), state.fullscreen);
    entry.insert(QStringLiteral("decorated"), state.decorated);
    root.insert(label, entry);
    // The splash always opens at its configured size and place.
    root.remove(QStringLiteral("splash"));
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
    return write_file_atomically(QFileInfo(path_).absoluteFilePath(), QJsonDocument(root).toJson()).ok();
}

void WindowStateStore::restore(QWidget& window, const SavedWindowState& state) {
    // A saved 800x500 with a minimum of 960x600 becomes 960x600. The size is applied even when the
    // position is dropped.
    const QSize size = state.geometry.size().expandedTo(window.minimumSize());
    window.resize(size);
    const QRect wanted(state.geometry.topLeft(), size);
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        // Any overlap is enough, so a window partly off the edge keeps its place.
        if (screen->availableGeometry().intersects(wanted)) onScreen = true;
    }
    if (onScreen) window.move(wanted.topLeft());
    Qt::WindowStates states = Qt::WindowNoState;
    if (state.maximized) states |= Qt::WindowMaximized;
    if (state.fullscreen) states |= Qt::WindowFullScreen;
    // Set after the resize and move, so that leaving the maximized state has the normal geometry
    // to return to.
    window.setWindowState(states);
}

SavedWindowState WindowStateStore::capture(const QWidget& window) {
    SavedWindowState s;
    s.maximized = window.isMaximized();
    s.fullscreen = window.isFullScreen();
    // While maximized or full screen, geometry() is the enlarged rectangle; saving that would lose
    // the normal size.
    s.geometry = (s.maximized || s.fullscreen) ? window.normalGeometry() : window.geometry();
    if (!s.geometry.isValid()) s.geometry = window.geometry();
    s.decorated = !(window.windowFlags() & Qt::FramelessWindowHint);
    return s;
}

}  // namespace tovasco::host
