#pragma once

// The application's compiled-in configuration: identity, the two windows, the
// updater's fixed settings, the embedded resources and the permission table.

#include "host/permissions.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tovasco::host {

struct WindowConfig {
    QString label;
    QString title;
    int width = 0;
    int height = 0;
    std::optional<int> minWidth;
    std::optional<int> minHeight;
    bool centered = true;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
    bool decorations = true;
    bool transparent = false;
    bool shadow = true;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool dragDropEnabled = false;
};

struct UpdaterConfig {
    // The path the update service serves its release manifest at; the address
    // of the service itself is a deployment setting (UpdaterSettings).
    QString endpointPath;
    QString windowsInstallMode;
};

struct AppConfig {
    QString productName;
    QString version;
    QString identifier;
    WindowConfig main;
    WindowConfig splash;
    UpdaterConfig updater;
};

struct PackageInfo {
    QString name;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionPatch = 0;
    QString authors;
    QString description;
    QString packageName;
};

struct AppContext {
    AppConfig config;
    PackageInfo package;
    // Resource paths (":/...") of the embedded files, by their absolute path.
    QStringList assets;
    PermissionTable permissions;
};

// Builds the context; called once, on the context thread.
AppContext generated_context();

// The updater's deployment settings: the address of the release manifest and
// the minisign public key (Base64 of the public-key file). Neither has a
// built-in value; without both, in-app updates are off.
struct UpdaterSettings {
    QUrl endpoint;
    QString pubkey;
    bool enabled() const { return endpoint.isValid() && !pubkey.isEmpty(); }
};

// Reads "updater/endpoint" and "updater/pubkey" from the settings file
// "settings.ini" in the config folder. An endpoint that is not HTTPS, or a key
// that is not a minisign public key, counts as absent.
UpdaterSettings loadUpdaterSettings(const QString& settingsFile, const AppConfig& config);

// Whether text is the Base64 of a minisign public-key file (or of its key line).
bool isMinisignPublicKey(const QString& base64);

}  // namespace tovasco::host
