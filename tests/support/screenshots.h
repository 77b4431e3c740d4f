#pragma once
// Pictures of interface tests, written only when the environment variable
// TOVASCO_SCREENSHOTS names a folder (offscreen QWidget::grab).

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace tovasco::test_support {

inline QString screenshotFolder() { return qEnvironmentVariable("TOVASCO_SCREENSHOTS"); }
inline bool screenshotsWanted() { return !screenshotFolder().isEmpty(); }

// A window with its open popups (menus, lists, tooltips, dialogs) drawn at
// their places on the screen, over `backdrop` where nothing is.
inline QImage composeScreenshot(QWidget* window, const QList<QWidget*>& popups, QColor backdrop = QColor(128, 128, 128)) {
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    for (QWidget* popup : popups)
        if (popup && popup->isVisible()) area |= popup->frameGeometry();
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(backdrop);
    QPainter p(&image);
    p.drawPixmap(window->mapToGlobal(QPoint(0, 0)) - area.topLeft(), window->grab());
    for (QWidget* popup : popups)
        if (popup && popup->isVisible()) p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - area.topLeft(), popup->grab());
    return image;
}

// Writes <name>.png of the widget (and its popups); nothing when screenshots are off.
inline void saveScreenshot(QWidget* widget, const QString& name, const QList<QWidget*>& popups = {}) {
    if (!screenshotsWanted()) return;
    QDir().mkpath(screenshotFolder());
    composeScreenshot(widget, popups).save(QDir(screenshotFolder()).filePath(name + ".png"));
}

}  // namespace tovasco::test_support
