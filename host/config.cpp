/*
 * Fills in the program's fixed settings and reads the two updater settings that are left to
 * deployment. The values from the settings file are checked before they are used: the endpoint as
 * a strict HTTPS address, the key by decoding it. The fixed settings supply the manifest path when
 * the endpoint names none.
 */
#include "host/config.h"

#include <QDirIterator>
#include <QSettings>

namespace tovasco::host {

AppContext generated_context() {
    AppContext context;
    AppConfig& c = context.config;
    c.productName = QStringLiteral("Tovasco Motion");
    c.version = QStringLiteral("1.0.2");
    c.identifier = QStringLiteral("com.tovasco.motion");

    c.main.label = QStringLiteral("main");
    c.main.title = c.productName;
    c.main.width = 1440;
    c.main.height = 900;
    c.main.minWidth = 1024;
    c.main.minHeight = 640;
    // The splash keeps the default of visible, so the two windows start in opposite states.
    c.main.visible = false;

    c.splash.label = QStringLiteral("splash");
    c.splash.title = c.productName;
    c.splash.width = 640;
    c.splash.height = 360;
    c.splash.resizable = false;
    c.splash.decorations = false;
    c.splash.transparent = true;
    c.splash.shadow = false;
    c.splash.alwaysOnTop = true;
    c.splash.skipTaskbar = true;

    c.updater.endpointPath = QStringLiteral("/motion/latest.json");
    c.updater.windowsInstallMode = QStringLiteral("passive");

    // The three version numbers repeat config.version, so a new version has to change both places.
    PackageInfo& p = context.package;
    p.name = c.productName;
    p.versionMajor = 1;
    p.versionMinor = 0;
    p.versionPatch = 2;
    p.authors = QStringLiteral("Tovasco");
    p.description = QStringLiteral("Tovasco Motion desktop app");
    p.packageName = QStringLiteral("tovasco-motion");

    QDirIterator it(QStringLiteral(":/tovasco"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) context.assets.append(it.next());
    // QDirIterator promises no order; sorting keeps the list the same from run to run.
    context.assets.sort();

    context.permissions = resolvedPermissions();
    return context;
}

bool isMinisignPublicKey(const QString& base64) {
    // A minisign key decodes to 42 bytes: 2 for the algorithm "Ed", 8 for the key id and 32 for
    // the key.
    auto isKeyLine = [](const QByteArray& line) {
        const auto decoded = QByteArray::fromBase64Encoding(line.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded && decoded.decoded.size() == 42 && decoded.decoded.startsWith("Ed");
    };
    const QByteArray text = base64.trimmed().toLatin1();
    if (text.isEmpty()) return false;
    if (isKeyLine(text)) return true;
    // Not a key line by itself, so the text has to be a whole key file in Base64, whose lines are
    // tried in turn.
    const auto file = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!file) return false;
    for (const QByteArray& line : file.decoded.split('\n')) {
        if (!line.startsWith("untrusted comment:") && isKeyLine(line)) return true;
    }
    return false;
}

UpdaterSettings loadUpdaterSettings(const QString& settingsFile, const AppConfig& config) {
    UpdaterSettings s;
    QSettings settings(settingsFile, QSettings::IniFormat);
    QUrl endpoint(settings.value(QStringLiteral("updater/endpoint")).toString().trimmed(), QUrl::StrictMode);
    const QString pubkey = settings.value(QStringLiteral("updater/pubkey")).toString().trimmed();
    if (endpoint.isValid() && endpoint.scheme() == u"https" && !endpoint.host().isEmpty()) {
        // A bare host gets the compiled-in path; an endpoint with its own path keeps it.
        if (endpoint.path().isEmpty() || endpoint.path() == u"/") endpoint.setPath(config.updater.endpointPath);
        s.endpoint = endpoint;
    }
    if (isMinisignPublicKey(pubkey)) s.pubkey = pubkey;
    // One valid half is dropped too, so callers get both values or neither.
    if (!s.enabled()) s = UpdaterSettings{};
    return s;
}

}  // namespace tovasco::host
