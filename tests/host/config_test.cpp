/*
 * Checks the host's generated configuration, the updater settings read from an ini file, the
 * permission table and the filter for outgoing links. Configuration values are compared with
 * literals, so a deliberate change to them has to be repeated here. Permissions are tested first
 * by direct lookup and then through two window shells that share one table and one event bus,
 * where a refused call must return an error and leave its effect undone.
 */
#include "host/app.h"
#include "host/config.h"
#include "host/opener.h"
#include "host/permissions.h"
#include "host/shell.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tovasco::host;

TEST(GeneratedContext, IdentityWindowsAndUpdater) {
    const AppContext context = generated_context();
    const AppConfig& c = context.config;
    EXPECT_EQ(c.productName, "Tovasco Motion");
    EXPECT_EQ(c.version, "1.0.2");
    EXPECT_EQ(c.identifier, "com.tovasco.motion");
    EXPECT_EQ(c.main.label, "main");
    EXPECT_EQ(c.main.title, "Tovasco Motion");
    EXPECT_EQ(std::make_pair(c.main.width, c.main.height), std::make_pair(1440, 900));
    EXPECT_EQ(c.main.minWidth, 1024);
    EXPECT_EQ(c.main.minHeight, 640);
    EXPECT_FALSE(c.main.visible);
    // Flags joined with "and" must all be on, and those joined with "or" on the next line must all
    // be off. A failure doesn't tell which flag was wrong.
    EXPECT_TRUE(c.main.resizable && c.main.decorations && c.main.shadow && c.main.centered);
    EXPECT_FALSE(c.main.transparent || c.main.alwaysOnTop || c.main.skipTaskbar || c.main.dragDropEnabled);
    EXPECT_EQ(c.splash.label, "splash");
    EXPECT_EQ(c.splash.title, "Tovasco Motion");
    EXPECT_EQ(std::make_pair(c.splash.width, c.splash.height), std::make_pair(640, 360));
    // The minimum width is optional: the main window sets it and the splash leaves it empty.
    EXPECT_FALSE(c.splash.minWidth.has_value());
    EXPECT_TRUE(c.splash.visible && c.splash.transparent && c.splash.alwaysOnTop && c.splash.skipTaskbar && c.splash.centered);
    EXPECT_FALSE(c.splash.resizable || c.splash.decorations || c.splash.shadow || c.splash.dragDropEnabled);
    EXPECT_EQ(c.updater.endpointPath, "/motion/latest.json");
    EXPECT_EQ(c.updater.windowsInstallMode, "passive");
    EXPECT_EQ(context.package.packageName, "tovasco-motion");
    EXPECT_EQ(context.package.description, "Tovasco Motion desktop app");
    EXPECT_EQ(context.package.authors, "Tovasco");
    EXPECT_EQ(std::make_tuple(context.package.versionMajor, context.package.versionMinor, context.package.versionPatch),
              std::make_tuple(1, 0, 2));
}

TEST(ContextThread, RunsOnAnEightMebibyteStackAndReportsAFailure) {
    int stack = 0;
    QString name;
    // The callable fills local variables from the other thread and they are read right after the
    // call, which relies on runContextThread waiting for that thread to finish.
    const auto context = runContextThread([&] {
        stack = static_cast<int>(QThread::currentThread()->stackSize());
        name = QThread::currentThread()->objectName();
        return generated_context();
    });
    ASSERT_TRUE(context.has_value());
    // 8388608 is 8 × 1024 × 1024 bytes.
    EXPECT_EQ(stack, 8388608);
    EXPECT_TRUE(name.contains("generated context"));
    // An exception in the callable must arrive as an empty result. Escaping from the thread would
    // end the whole program.
    EXPECT_FALSE(runContextThread([]() -> AppContext { throw std::runtime_error("no memory"); }).has_value());
}

// The settings file grows step by step: nothing, key only, key with an HTTP address, key with an
// HTTPS address. Only the last step may switch the updater on.
TEST(UpdaterSettings, OffWithoutBothAddressAndKey) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/settings.ini";
    const AppConfig config = generated_context().config;
    EXPECT_FALSE(loadUpdaterSettings(file, config).enabled());

    // A minisign public-key file, as the updater's key setting holds it.
    const QByteArray keyLine = QByteArray("Ed") + QByteArray(40, '\x11');
    const QByteArray keyFile = "untrusted comment: minisign public key 1111111111111111\n" + keyLine.toBase64() + "\n";
    // The complete two-line file is encoded once more, so the setting holds base64 around text
    // that itself contains base64.
    const QString pubkey = QString::fromLatin1(keyFile.toBase64());
    {
        // The inner scope matters: QSettings writes its changes out when destroyed, so the load
        // that follows finds them in the file.
        QSettings s(file, QSettings::IniFormat);
        s.setValue("updater/pubkey", pubkey);
    }
    EXPECT_FALSE(loadUpdaterSettings(file, config).enabled());
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue("updater/endpoint", "http://updates.example.com/motion/latest.json");
    }
    EXPECT_FALSE(loadUpdaterSettings(file, config).enabled());  // only HTTPS
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue("updater/endpoint", "https://updates.example.com");
    }
    const UpdaterSettings on = loadUpdaterSettings(file, config);
    ASSERT_TRUE(on.enabled());
    // The setting holds only scheme and host; the path comes from the updater part of the
    // configuration.
    EXPECT_EQ(on.endpoint.toString(), "https://updates.example.com/motion/latest.json");
    EXPECT_TRUE(isMinisignPublicKey(pubkey));
    EXPECT_FALSE(isMinisignPublicKey("bm90IGEga2V5"));
}

TEST(Permissions, SplashGetsOnlyTheEventCommands) {
    const PermissionTable table = resolvedPermissions();
    for (const char* command : {"event:emit", "event:emit_to", "event:listen", "event:unlisten"}) {
        EXPECT_TRUE(isAllowed(table, "splash", command)) << command;
        EXPECT_TRUE(isAllowed(table, "main", command)) << command;
        // The exact number of grants is checked, so an extra grant for one of these commands fails
        // even though both windows still pass.
        EXPECT_EQ(table.value(command).size(), 2);
    }
    for (const char* command : {"window:set_title", "dialog:open", "dialog:save", "updater:check", "process:restart",
                                "opener:reveal_item_in_dir", "window:close"})
        EXPECT_FALSE(isAllowed(table, "splash", command)) << command;
    for (const char* command : {"window:set_title", "window:close", "window:destroy", "dialog:open", "dialog:save",
                                "opener:reveal_item_in_dir", "updater:check", "updater:download_and_install",
                                "process:restart", "window:is_visible"})
        EXPECT_TRUE(isAllowed(table, "main", command)) << command;
    // The main window is limited too: these commands are refused although it may close itself or
    // set its title.
    for (const char* command : {"window:show", "window:hide", "window:set_size", "window:set_position"})
        EXPECT_FALSE(isAllowed(table, "main", command)) << command;
    // A window label that the table doesn't know gets nothing, not even the event commands.
    EXPECT_FALSE(isAllowed(table, "other", "event:listen"));
    for (const auto& grants : table)
        for (const Grant& g : grants) EXPECT_TRUE(g.localOnly);
}

TEST(Permissions, TheShellRefusesWithoutRunningTheCommand) {
    const PermissionTable table = resolvedPermissions();
    EventBus bus;
    int restarts = 0;
    // Only the table, the bus and a counting restart callback are supplied. The other two pointers
    // are null, so commands that need them can't be run to success in this test.
    ShellServices services{&table, nullptr, &bus, nullptr, [&] { ++restarts; }};
    WindowShell splash("splash", services);
    WindowShell main("main", services);

    QStringList steps;
    QObject context;
    ASSERT_TRUE(splash.listen("splash-step", &context, [&](const QVariant& v) { steps.append(v.toString()); }).ok());
    ASSERT_TRUE(main.emitTo("splash", "splash-step", QString("Loading fonts…")).ok());
    // Same event name, other window: the listener on the splash must not receive it, since
    // delivery goes by window label.
    ASSERT_TRUE(main.emitTo("main", "splash-step", QString("not for the splash")).ok());
    // No event loop runs before this check, so the listener has to be called during emitTo itself.
    EXPECT_EQ(steps, QStringList{"Loading fonts…"});

    EXPECT_EQ(splash.setTitle("x").error(), refusalText("splash", "window:set_title"));
    EXPECT_FALSE(splash.restart().ok());
    EXPECT_FALSE(splash.openFileDialog("Open", "").ok());
    EXPECT_FALSE(splash.revealItemInDir("/tmp").ok());
    EXPECT_FALSE(main.show().ok());
    EXPECT_FALSE(main.hide().ok());
    EXPECT_FALSE(main.setSize({10, 10}).ok());
    // The refused restart above must not have reached the callback; the permitted one below raises
    // the count to 1.
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(main.restart().ok());
    EXPECT_EQ(restarts, 1);
}

TEST(Opener, OnlyWebMailAndPhoneLinksLeaveTheProgram) {
    for (const char* url : {"https://tovasco.com/help", "http://example.com", "mailto:help@example.com", "tel:+4912345"})
        EXPECT_TRUE(isExternalLink(QUrl(url))) << url;
    // Besides other schemes, the list holds an empty and a relative address, which have no scheme
    // and must be refused as well.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com", "", "/relative"})
        EXPECT_FALSE(isExternalLink(QUrl(url))) << url;
}
