#pragma once
// What the canvas's editing overlays (crop, point editor, pen) share: each
// covers the canvas workspace, follows its size, and sees the keys of its
// window before the window's key filter does.

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace tovasco::ui {

// Called once the overlay is made over its workspace (its parent).
inline void coverWorkspace(QWidget* overlay) {
    if (QWidget* workspace = overlay->parentWidget()) {
        overlay->setGeometry(workspace->rect());
        workspace->installEventFilter(overlay);
    }
    qApp->installEventFilter(overlay);
}

// Called when the overlay goes.
inline void uncoverWorkspace(QWidget* overlay) { qApp->removeEventFilter(overlay); }

// From the overlay's event filter: takes the workspace's new size, and
// returns the key pressed anywhere in the overlay's window while it shows.
inline QKeyEvent* overlayKey(QWidget* overlay, QObject* watched, QEvent* event) {
    if (watched == overlay->parentWidget() && event->type() == QEvent::Resize) {
        overlay->setGeometry(overlay->parentWidget()->rect());
        return nullptr;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !overlay->isVisible()) return nullptr;
    if (static_cast<QWidget*>(watched)->window() != overlay->window()) return nullptr;
    return static_cast<QKeyEvent*>(event);
}

}  // namespace tovasco::ui
