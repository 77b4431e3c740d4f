#pragma once

// In-app updates on Linux: the release manifest fetched from the update
// service, the new program downloaded into memory, its minisign signature
// checked against the configured public key, and only then the running
// program file replaced (written beside it, synced, renamed over it).
//
// UpdateController holds what the editor shows around it (the offer toast,
// once per version; the progress and failure messages) and the install flow
// with its unsaved-changes question; it has no widgets: the editor connects
// its signals to its toasts and fills its hooks.

#include "host/config.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace tovasco::host {

// A failure of the updater; what() is the sentence shown to the person.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An update on offer: a newer version than the running one.
struct UpdateOffer {
    QString version;
    QString notes;
    QString date;  // "pub_date" of the manifest, as written
    QUrl url;      // the new program file
    QString signature;  // minisign signature of that file (the .minisig text or its Base64)
};

// Negative, 0 or positive as `a` is older than, equal to or newer than `b`
// (semantic versions, a leading "v" allowed). Throws UpdateError when either
// is not a version.
int compareVersions(const QString& a, const QString& b);

// The manifest's name of this system's build: "linux-x86_64", "linux-aarch64", ...
QString updaterTarget();

// Reads the release manifest:
//   {"version": "1.1.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// or the same with "url" and "signature" at the top. None when its version is
// not newer than `currentVersion`. Throws UpdateError.
std::optional<UpdateOffer> readUpdateManifest(const QByteArray& json, const QString& currentVersion,
                                              const QString& target);

// Checks `data` against a minisign signature made with the key `publicKey`
// (the Base64 of a minisign public-key file, or its key line). Both the
// plain ("Ed") and the prehashed ("ED", BLAKE2b-512) signatures are accepted;
// the trusted comment must carry a valid global signature. Throws UpdateError.
void verifyMinisign(const QByteArray& data, const QString& signature, const QString& publicKey);

// Replaces the file at `path` (through symbolic links) by `contents`: a new
// file is written in the same folder, synced, given the old file's
// permissions and renamed over it, so the old file stays whole until the new
// one is complete. Throws UpdateError ("The program file … can't be replaced: …").
void replaceProgramFile(const QString& path, const QByteArray& contents);

// The answer of a check: an offer, none (up to date), or a failure's sentence.
struct UpdateCheck {
    std::optional<UpdateOffer> offer;
    QString error;
    bool failed() const { return !error.isEmpty(); }
};

// What the controller needs of an updater; tests give it a fake one.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False when no update address or no public key is set: nothing is ever checked.
    virtual bool enabled() const = 0;
    // Asks the update service; `done` runs later on this thread, exactly once.
    virtual void check(std::function<void(const UpdateCheck&)> done) = 0;
    // Downloads, verifies and installs `offer`; `done` runs later on this
    // thread, exactly once, with a failure's sentence or none.
    virtual void downloadAndInstall(const UpdateOffer& offer, std::function<void(const std::optional<QString>&)> done) = 0;

Q_SIGNALS:
    // Bytes of the new program received so far, of `total` (-1 while unknown).
    void downloadProgress(qint64 received, qint64 total);
};

struct NetworkUpdaterOptions {
    UpdaterSettings settings;  // the manifest's address and the public key
    QString currentVersion = QStringLiteral("1.0.2");
    QString programPath;  // the file to replace; empty: the running program
    QString target;       // the manifest's platform key; empty: updaterTarget()
    int timeoutMs = 30000;  // a transfer that stalls this long fails
};

class NetworkUpdater final : public Updater {
    Q_OBJECT
public:
    explicit NetworkUpdater(NetworkUpdaterOptions options, QObject* parent = nullptr);
    ~NetworkUpdater() override;

    bool enabled() const override;
    void check(std::function<void(const UpdateCheck&)> done) override;
    void downloadAndInstall(const UpdateOffer& offer, std::function<void(const std::optional<QString>&)> done) override;

    // The program file an install replaces (taken when the updater is made,
    // so it still names the program after the file was replaced).
    QString programPath() const { return options_.programPath; }

private:
    QNetworkReply* get(const QUrl& url, const QByteArray& accept);
    NetworkUpdaterOptions options_;
    QNetworkAccessManager* network_;
    bool installing_ = false;
};

// Hooks the editor fills.
struct UpdateControllerHooks {
    // The unsaved-changes question asked before installing (Save, "Don't
    // save", Cancel); it calls `answer(true)` when the editor may close, now
    // or later. Empty: nothing to ask.
    std::function<void(std::function<void(bool mayClose)> answer)> confirmClose;
    // Restarts the program once the update is installed; may throw UpdateError.
    std::function<void()> restart;
};

class UpdateController : public QObject {
    Q_OBJECT
public:
    enum class MessageKind { Success, Error };
    Q_ENUM(MessageKind)

    UpdateController(Updater* updater, UpdateControllerHooks hooks, QObject* parent = nullptr);

    // False without an update address and key: the editor hides "Check for updates…".
    bool updatesEnabled() const;
    // The quiet check the start-up runs once, 5 s after it has ended: an offer
    // is announced unless its version was announced already; failures say nothing.
    void checkForUpdatesOnStart();
    // "Check for updates…": an offer is announced (again), else "Tovasco
    // Motion is up to date", or "Couldn't check for updates" with the reason.
    void checkForUpdatesNow();
    // Remembers the version and sends updateAnnounced.
    void announceUpdate(const UpdateOffer& offer);
    // "Restart to update": asks about unsaved work, downloads, verifies,
    // installs and restarts. Does nothing while an install is under way.
    void installUpdate(const UpdateOffer& offer);

    std::optional<QString> lastAnnouncedVersion() const { return lastAnnounced_; }
    bool isInstalling() const { return installing_; }

    static constexpr int kStartCheckDelayMs = 5000;
    static QString announcementTitle(const QString& version);
    static QString announcementDescription();
    static QString announcementAction();
    static QString progressText(const QString& version);

Q_SIGNALS:
    // Show the update toast until the person dismisses it; its action
    // ("Restart to update") calls installUpdate(offer).
    void updateAnnounced(const tovasco::host::UpdateOffer& offer, const QString& title, const QString& description,
                         const QString& actionLabel);
    // The update toast's action was used: the toast goes.
    void announcementClosed();
    // The loading toast while the update is fetched and installed, and its end.
    void progressShown(const QString& text);
    void progressHidden();
    // A success or error toast.
    void messageShown(tovasco::host::UpdateController::MessageKind kind, const QString& title,
                      const QString& description);

private:
    void finishInstall(const std::optional<QString>& error);
    QPointer<Updater> updater_;
    UpdateControllerHooks hooks_;
    std::optional<QString> lastAnnounced_;
    bool installing_ = false;
};

}  // namespace tovasco::host

Q_DECLARE_METATYPE(tovasco::host::UpdateOffer)
