/*
 * Tells whether the desktop prefers dark colours and passes changes on to listeners.
 * desktopColorScheme reads the portal once, subscribes a PortalWatcher to its change signal and
 * returns a scheme whose two functions share that watcher and keep it alive. The watcher holds the
 * last value the portal gave; the palette's lightness, measured once, decides when that value
 * states no preference.
 */
#include "shell/system_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <memory>

namespace tovasco::ui {

// Any value but 1 and 2, including 0, gives nullopt, which leaves the choice to the caller's
// fallback.
std::optional<bool> prefersDarkFromColorScheme(uint value) {
    if (value == 1) return true;
    if (value == 2) return false;
    return std::nullopt;
}

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// Unwraps the nested variants the portal's Read answers with.
QVariant unwrap(QVariant value) {
    // Peels one layer per turn: a uint wrapped in two D-Bus variants takes two turns, and a plain
    // value passes through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<uint> readPortalColorScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, "Read");
    call << QString::fromLatin1(kAppearance) << QString::fromLatin1(kColorScheme);
    // Blocks the calling thread for up to 1000 ms. A timeout or an error comes back as a message
    // of another type, so both end in nullopt below.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    bool ok = false;
    const uint value = unwrap(reply.arguments().first()).toUInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Receives the portal's SettingChanged signal.
class PortalWatcher final : public QObject {
    Q_OBJECT
public:
    std::optional<uint> value;
    std::vector<std::function<void()>> handlers;

public Q_SLOTS:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& v) {
        // The portal reports changes of all its settings through this one signal, so the others
        // are dropped here.
        if (ns != QLatin1String(kAppearance) || key != QLatin1String(kColorScheme)) return;
        bool ok = false;
        const uint next = unwrap(v.variant()).toUInt(&ok);
        if (!ok) return;
        // Stored before the handlers run, so a handler that asks prefersDark gets the new answer.
        // A value that isn't a number has already returned, leaving the old one in place.
        value = next;
        for (auto& h : handlers) h();
    }
};

// Dark means a window colour darker than its text: lightness 30 under text of 230 gives true, and
// equal values give false.
bool paletteIsDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

}  // namespace

SystemColorScheme desktopColorScheme() {
    // deleteLater keeps the watcher alive until control is back in the event loop, in case a
    // handler drops the last copy of the scheme while settingChanged is still running.
    auto watcher = std::shared_ptr<PortalWatcher>(new PortalWatcher, [](PortalWatcher* w) { w->deleteLater(); });
    watcher->value = readPortalColorScheme();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, "SettingChanged", watcher.get(),
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    // Taken before the editor puts its own palette on the application.
    const bool paletteDark = qGuiApp ? paletteIsDark(QGuiApplication::palette()) : true;
    SystemColorScheme scheme;
    scheme.prefersDark = [watcher, paletteDark] {
        if (watcher->value) {
            if (auto dark = prefersDarkFromColorScheme(*watcher->value)) return *dark;
        }
        return paletteDark;
    };
    scheme.listen = [watcher](std::function<void()> handler) { watcher->handlers.push_back(std::move(handler)); };
    return scheme;
}

}  // namespace tovasco::ui

#include "system_theme.moc"
