#include "host/windows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

namespace tovasco::host {

void centerOnScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

SplashWindow::SplashWindow(const WindowConfig& config, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setObjectName(config.label);
    setWindowTitle(config.title);
    setAttribute(Qt::WA_TranslucentBackground, config.transparent);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(config.dragDropEnabled);
    setFixedSize(config.width, config.height);
    setAccessibleName(config.title);
    if (config.centered) centerOnScreen(*this);
}

void SplashWindow::setStep(const QString& text) {
    if (step_ == text) return;
    step_ = text;
    update();
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(8, 8, -8, -8);
    QPainterPath path;
    path.addRoundedRect(card, 20, 20);
    p.fillPath(path, QColor(18, 18, 24, 245));
    QSvgRenderer icon(QStringLiteral(":/tovasco/motion-icon.svg"));
    const QRectF iconRect(card.center().x() - 40, card.top() + 70, 80, 80);
    if (icon.isValid()) icon.render(&p, iconRect);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSizeF(20);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.drawText(QRectF(card.left(), iconRect.bottom() + 16, card.width(), 36), Qt::AlignCenter, windowTitle());
    QFont small = font();
    small.setPointSizeF(10.5);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 170));
    p.drawText(QRectF(card.left(), card.bottom() - 56, card.width(), 24), Qt::AlignCenter, step_);
    if (!painted_) {
        painted_ = true;
        // Two frames after the first paint, the card is on screen.
        QTimer::singleShot(16, this, [this] { QTimer::singleShot(16, this, [this] { Q_EMIT firstShown(); }); });
    }
}

EditorWindow::EditorWindow(const WindowConfig& config, QWidget* parent) : QMainWindow(parent) {
    setObjectName(config.label);
    setWindowTitle(config.title);
    setAcceptDrops(config.dragDropEnabled);
    if (config.minWidth && config.minHeight) setMinimumSize(*config.minWidth, *config.minHeight);
    resize(config.width, config.height);
    setCentralWidget(new QWidget(this));
    if (config.centered) centerOnScreen(*this);
}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) Q_EMIT minimized();
}

void EditorWindow::showEvent(QShowEvent* event) {
    wasShown_ = true;
    QMainWindow::showEvent(event);
}

void EditorWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (wasShown_) Q_EMIT hidden();
}

QWidget* WidgetWindows::widget(const QString& label) const {
    if (label == kMainLabel) return main_.data();
    if (label == kSplashLabel) return splash_.data();
    return nullptr;
}

std::optional<bool> WidgetWindows::isVisible(const QString& label) const {
    QWidget* w = widget(label);
    if (!w) return std::nullopt;
    return w->isVisible();
}

bool WidgetWindows::unminimize(const QString& label) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    return true;
}

bool WidgetWindows::show(const QString& label) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->show();
    return true;
}

bool WidgetWindows::focus(const QString& label) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->raise();
    w->activateWindow();
    return true;
}

bool WidgetWindows::close(const QString& label) {
    QWidget* w = widget(label);
    if (!w) return false;
    // Gone at once for the host, even before Qt deletes it.
    if (label == kSplashLabel) splash_.clear();
    w->close();
    return true;
}

bool WidgetWindows::hide(const QString& label) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->hide();
    return true;
}

bool WidgetWindows::setTitle(const QString& label, const QString& title) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->setWindowTitle(title);
    return true;
}

bool WidgetWindows::setSize(const QString& label, const QSize& size) {
    QWidget* w = widget(label);
    if (!w) return false;
    w->resize(size);
    return true;
}

}  // namespace tovasco::host
