#pragma once
// What the canvas's editing overlays (crop, point editor, pen) share: each
// covers the canvas workspace, follows its size, and sees the keys of its
// window before the window's key filter does.

#include "shell/primitives/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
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

// Draws the overlay's hint in a popover box centred at its top.
inline void drawOverlayHint(QPainter& p, const QWidget& overlay, const QString& hint) {
    const ThemeVariables& theme = currentTheme();
    QFont f = overlay.font();
    f.setPixelSize(12);
    p.setFont(f);
    const QFontMetrics m(f);
    const QRectF box(QPointF((overlay.width() - m.horizontalAdvance(hint)) / 2.0 - 12, 12),
                     QSizeF(m.horizontalAdvance(hint) + 24, m.height() + 12));
    p.setPen(QPen(theme.border, 1));
    p.setBrush(theme.popover);
    p.drawRoundedRect(box, theme.radius, theme.radius);
    p.setPen(theme.popoverForeground);
    p.drawText(box, Qt::AlignCenter, hint);
}

}  // namespace tovasco::ui
