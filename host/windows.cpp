/*
 * Implements the splash and editor windows and the access to them by label. The splash paints its
 * whole card itself: a timer asks for repaints, the stripe's place comes from the elapsed time,
 * and firstShown follows the first paint. The editor window turns Qt's state, show, hide and close
 * events into signals. WidgetWindows looks a label up on each call and reports failure when no
 * window is there.
 */
#include "host/windows.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QtMath>
#include <cmath>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

namespace tovasco::host {

// The window needs its final size before this call, since the offset is worked out from it.
// Without a screen the window stays where it is.
void centerOnScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

namespace {

// Screen readers see the card as a status line.
QAccessibleInterface* splashAccessible(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other accessibility factories.
    if (auto* splash = qobject_cast<SplashWindow*>(object)) return new QAccessibleWidget(splash, QAccessible::StatusBar);
    return nullptr;
}

// The desktop's "animations" switch (GNOME's enable-animations through the
// settings portal; what browsers read as prefers-reduced-motion), asked
// without blocking: the stripe stops when the answer comes.
void followDesktopMotionSetting(SplashWindow* splash) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the stripe simply keeps moving.
    if (!bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // The splash is the watcher's parent and the connection's context, so closing the card early
    // drops the pending answer instead of calling into a deleted widget.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 1000), splash);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, splash, [splash](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // Errors, including the one-second timeout, leave the motion as it is.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        // The portal may wrap the value in more than one variant, so a variant holding a variant
        // holding false has to be unwrapped down to the bool.
        QVariant value = reply.arguments().first();
        while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
        if (value.userType() == QMetaType::Bool && !value.toBool()) splash->setReducedMotion(true);
    });
}

}  // namespace

SplashWindow::SplashWindow(const WindowConfig& config, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    setObjectName(config.label);
    setWindowTitle(config.title);
    setAttribute(Qt::WA_TranslucentBackground, config.transparent);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(config.dragDropEnabled);
    // The size must be fixed before centerOnScreen below reads it.
    setFixedSize(config.width, config.height);
    // The card is a status: screen readers hear each step politely.
    static const bool accessibleInstalled = [] {
        // The static's initializer runs once per process, so a second splash doesn't register the
        // factory again.
        QAccessible::installFactory(splashAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setAccessibleName(QStringLiteral("Tovasco Motion is starting"));
    setAccessibleDescription(step_);
    if (config.centered) centerOnScreen(*this);
    // This clock alone decides where the stripe is; the timer only asks for repaints, so late or
    // skipped frames don't slow the movement.
    phase_.start();
    // The progress stripe slides while the card is up.
    frames_ = new QTimer(this);
    frames_->setInterval(16);
    connect(frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    frames_->start();
    followDesktopMotionSetting(this);
}

// The last update() matters when motion stops: no further tick comes, and that repaint draws the
// still stripe. The clock keeps running, so resumed motion continues at the current phase.
void SplashWindow::setReducedMotion(bool reduced) {
    if (reducedMotion_ == reduced) return;
    reducedMotion_ = reduced;
    if (reduced) frames_->stop();
    else frames_->start();
    update();
}

void SplashWindow::setStep(const QString& text) {
    // An unchanged text returns early, which spares a repaint and a repeated accessibility change.
    if (step_ == text) return;
    step_ = text;
    setAccessibleDescription(step_);
    update();
}

namespace {

// ease-in-out (the cubic-bezier(0.42, 0, 0.58, 1) curve), solved for x.
double easeInOut(double t) {
    // The curve gives x and y as functions of a parameter u, so u must first be found for x = t.
    // As x rises steadily with u, 30 halvings of 0..1 pin it down. For t = 0.5, u is 0.5: x =
    // 0.1575 + 0.2175 + 0.125 = 0.5, and y = 0.375 + 0.125 = 0.5. Expects t within 0..1.
    double lo = 0, hi = 1, u = t;
    for (int i = 0; i < 30; ++i) {
        u = (lo + hi) / 2;
        const double x = 3 * u * (1 - u) * (1 - u) * 0.42 + 3 * u * u * (1 - u) * 0.58 + u * u * u;
        (x < t ? lo : hi) = u;
    }
    return 3 * u * u * (1 - u) + u * u * u;
}

QFont cardFont(const QFont& base, int px, int weight = QFont::Normal) {
    QFont f = base;
    f.setFamilies({QStringLiteral("Instrument Sans Variable"), QStringLiteral("Segoe UI"), base.family(), QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
                   QStringLiteral("sans-serif")});
    // Pixels rather than points, to match the pixel distances of the card's layout.
    f.setPixelSize(px);
    // The cast allows weights between the named ones, such as the 650 of the program name.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

}  // namespace

void setTitleAsWritten(QWidget& window, const QString& title) {
    // Qt takes "[*]" in a title as the place of its modified mark, and a doubled one as the
    // literal text. So "a[*].mp4" is set as "a[*][*].mp4" and shows as written.
    window.setWindowTitle(QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

// One pass takes 1200 ms. On a bar 200 wide the stripe is 80 wide and runs from 80 before the left
// end to 208 past it, so both ends of the pass lie outside the bar and the jump back isn't seen.
// At 3000 ms the phase is 2.5 passes, t is 0.5, and the stripe starts 0.8 * 80 = 64 from the left.
// With reduced motion the whole bar is filled, dimmed.
SplashStripe splashStripe(const QRectF& bar, double elapsedMs, bool reducedMotion) {
    if (reducedMotion) return {bar, 0.6};
    const double width = bar.width() * 0.4;
    const double t = easeInOut(std::fmod(std::max(0.0, elapsedMs) / 1200.0, 1.0));
    return {QRectF(bar.left() + width * (-1.0 + 3.6 * t), bar.top(), width, bar.height()), 1};
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The card fills the window; the window itself is transparent.
    const QRectF card = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    // Stays in force for all that follows, so later clips must intersect with it to keep the
    // rounded corners.
    p.setClipPath(shape);
    p.fillRect(card, QColor("#0f172a"));

    // The art panel: the rest of the width beside the 56 % text column.
    const double columnWidth = card.width() * 0.56;
    const QRectF art(card.left() + columnWidth, card.top(), card.width() - columnWidth, card.height());
    QLinearGradient base(art.topLeft(), art.bottomRight());
    {
        // 160°: from the top, slightly right, towards the bottom.
        const double rad = qDegreesToRadians(160.0 - 90.0);
        const QPointF c = art.center();
        // CSS angles start at the top and painter angles at the x axis, hence the 90° taken off
        // above. This half length makes the end colours fall level with the panel's corners, as in
        // CSS.
        const double half = (std::abs(art.width() * std::cos(rad)) + std::abs(art.height() * std::sin(rad))) / 2;
        base = QLinearGradient(c - QPointF(std::cos(rad), std::sin(rad)) * half, c + QPointF(std::cos(rad), std::sin(rad)) * half);
        base.setColorAt(0, QColor("#111c3a"));
        base.setColorAt(1, QColor("#0b1226"));
    }
    p.fillRect(art, base);
    auto glow = [&](double fx, double fy, QColor colour, double stop) {
        const QPointF centre(art.left() + art.width() * fx, art.top() + art.height() * fy);
        // A CSS radial gradient reaches the farthest corner at 100 %.
        double far = 0;
        for (QPointF corner : {art.topLeft(), art.topRight(), art.bottomLeft(), art.bottomRight()})
            far = std::max(far, QLineF(centre, corner).length());
        QRadialGradient g(centre, far);
        g.setColorAt(0, colour);
        // The glow fades to its own colour at zero alpha, so the hue holds while it thins out. The
        // colour is a by-value copy, changed after the first stop has used it.
        colour.setAlpha(0);
        g.setColorAt(stop, colour);
        g.setColorAt(1, colour);
        p.fillRect(art, g);
    };
    glow(0.78, 0.22, QColor(0, 102, 255, 140), 0.55);
    glow(0.30, 0.80, QColor(217, 242, 27, 89), 0.50);
    // Drawn over the glows: the card's colour fades out across the first 40 % of the panel, which
    // hides the edge between the text column and the art.
    QLinearGradient fade(art.topLeft(), art.topRight());
    fade.setColorAt(0, QColor("#0f172a"));
    fade.setColorAt(0.4, QColor(15, 23, 42, 0));
    p.fillRect(art, fade);
    if (mark_.isValid()) {
        p.setOpacity(0.95);
        mark_.render(&p, QRectF(art.right() - 16 - 40, art.bottom() - 14 - 40, 40, 40));
        p.setOpacity(1);
    }

    // The text column: padding 28 px at the top and sides, 22 px at the bottom.
    const double left = card.left() + 28;
    const double width = columnWidth - 56;
    if (mark_.isValid()) {
        QPainterPath iconClip;
        const QRectF icon(left, card.top() + 28, 56, 56);
        iconClip.addRoundedRect(icon, 13, 13);
        p.save();
        // Intersecting keeps the card's own clip; save and restore bring it back for the text.
        p.setClipPath(iconClip, Qt::IntersectClip);
        mark_.render(&p, icon);
        p.restore();
    }
    QFont name = cardFont(font(), 24, 650);
    name.setLetterSpacing(QFont::AbsoluteSpacing, -0.24);
    p.setFont(name);
    p.setPen(QColor("#f8fafc"));
    // Top padding, icon height and gap. The icon's space is kept even when the mark isn't valid,
    // so the text doesn't move.
    const double nameTop = card.top() + 28 + 56 + 18;
    const double nameHeight = QFontMetricsF(name).height();
    p.drawText(QRectF(left, nameTop, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
    const QFont small = cardFont(font(), 12);
    p.setFont(small);
    p.setPen(QColor("#94a3b8"));
    const double versionTop = nameTop + nameHeight + 4;
    p.drawText(QRectF(left, versionTop, width, QFontMetricsF(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Version ") + QCoreApplication::applicationVersion());

    const QFont tiny = cardFont(font(), 11);
    const double copyrightHeight = QFontMetricsF(tiny).height();
    const double copyrightTop = card.bottom() - 22 - copyrightHeight;
    const double barTop = copyrightTop - 14 - 3;
    const double stepHeight = std::max(16.0, QFontMetricsF(small).height());
    const double stepTop = barTop - 8 - stepHeight;
    p.setFont(small);
    p.setPen(QColor("#cbd5e1"));
    p.drawText(QRectF(left, stepTop, width, stepHeight), Qt::AlignLeft | Qt::AlignVCenter, step_);

    const QRectF bar(left, barTop, width, 3);
    QPainterPath track;
    track.addRoundedRect(bar, 2, 2);
    p.fillPath(track, QColor(148, 163, 184, 64));
    const SplashStripe stripe = splashStripe(bar, double(phase_.elapsed()), reducedMotion_);
    // The gradient is tied to the stripe's own edges, so the colours travel with it.
    QLinearGradient stripeFill(QPointF(stripe.rect.left(), 0), QPointF(stripe.rect.right(), 0));
    stripeFill.setColorAt(0, QColor("#0066ff"));
    stripeFill.setColorAt(1, QColor("#d9f21b"));
    p.save();
    // Cuts off the part of the stripe that lies beyond the track at the start and end of a pass.
    p.setClipPath(track, Qt::IntersectClip);
    p.setOpacity(stripe.opacity);
    QPainterPath moving;
    moving.addRoundedRect(stripe.rect, 2, 2);
    p.fillPath(moving, stripeFill);
    p.restore();

    p.setFont(tiny);
    p.setPen(QColor("#64748b"));
    p.drawText(QRectF(left, copyrightTop, width, copyrightHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("© 2026 Tovasco. All rights reserved."));

    // Set before the timers start, so that the repaints in between don't queue the signal again.
    // With this window as context, the timers lapse if it is deleted first.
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
    // The minimum applies only when the configuration gives both sides.
    if (config.minWidth && config.minHeight) setMinimumSize(*config.minWidth, *config.minHeight);
    resize(config.width, config.height);
    setCentralWidget(new QWidget(this));
    if (config.centered) centerOnScreen(*this);
}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The same event also reports maximizing and restoring, hence the second test.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) Q_EMIT minimized();
}

void EditorWindow::showEvent(QShowEvent* event) {
    wasShown_ = true;
    QMainWindow::showEvent(event);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Sent after the base handler, when it is settled whether the close is accepted; a refused
    // close sends nothing.
    if (event->isAccepted()) Q_EMIT closed();
}

void EditorWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // A hide before the first show isn't reported. Closing a visible window hides it too, so this
    // signal then follows closed().
    if (wasShown_) Q_EMIT hidden();
}

// Null stands for an unknown label as well as for a window that is gone; the methods below turn it
// into false or none.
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
    // Clears the minimized bit alone, so a maximized window comes back maximized.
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
    // Raising changes the stacking order, and activating asks for the keyboard focus; neither
    // implies the other on every desktop.
    w->raise();
    w->activateWindow();
    return true;
}

bool WidgetWindows::close(const QString& label) {
    // Fetched before splash_ is cleared, as the pointer is still needed for the close itself. The
    // editor's pointer isn't cleared, so that window stays reachable if its close is refused.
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
    setTitleAsWritten(*w, title);
    return true;
}

bool WidgetWindows::setSize(const QString& label, const QSize& size) {
    QWidget* w = widget(label);
    if (!w) return false;
    // Qt holds the size within the window's limits, so the fixed-size splash doesn't change.
    w->resize(size);
    return true;
}

}  // namespace tovasco::host
