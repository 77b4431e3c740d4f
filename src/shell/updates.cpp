/*
 * Asks the update service for a newer version, offers it in a toast and installs it when the
 * toast's button is pressed. Both checks hand an offer to announceUpdate, which remembers its
 * version. The start-up check skips a version already announced and stays silent on failure, while
 * the check on request answers with a toast. installUpdate then asks the close question, downloads
 * and restarts.
 */
#include "shell/updates.h"

#include "shell/toasts.h"

#include <exception>

namespace tovasco::ui {

namespace {
std::optional<QString> sentenceOf(const std::exception& e) {
    const QString text = QString::fromUtf8(e.what());
    if (text.isEmpty()) return std::nullopt;
    return text;
}
}  // namespace

UpdateController::UpdateController(UpdateDeps deps) : deps_(std::move(deps)) {
    // With a service in place from here on, the other methods call it without a null check; toasts
    // gets no such default and must be set.
    if (!deps_.service) deps_.service = std::make_shared<NoUpdates>();
}

bool UpdateController::hasInAppUpdates() const { return deps_.isDesktop && deps_.service->enabled(); }

void UpdateController::checkForUpdatesOnStart() {
    if (!hasInAppUpdates()) return;
    try {
        const auto offer = deps_.service->check();
        if (offer && offer->version != lastAnnounced_) announceUpdate(*offer);
    } catch (const std::exception&) {
        // The quiet check says nothing when it fails.
    }
}

void UpdateController::checkForUpdatesNow() {
    if (!deps_.isDesktop) {
        deps_.toasts->info(QStringLiteral("Updates come with the desktop app"));
        return;
    }
    try {
        const auto offer = deps_.service->check();
        if (offer) announceUpdate(*offer);
        else deps_.toasts->success(QStringLiteral("Tovasco Motion is up to date"));
    } catch (const std::exception& e) {
        deps_.toasts->error(QStringLiteral("Couldn't check for updates"), sentenceOf(e));
    }
}

void UpdateController::announceUpdate(const UpdateOffer& offer) {
    lastAnnounced_ = offer.version;
    ToastEntry toast;
    toast.kind = ToastKind::Info;
    toast.title = QStringLiteral("Tovasco Motion %1 is ready").arg(offer.version);
    toast.description = QStringLiteral("Restart to update. You'll be asked about unsaved changes first.");
    toast.durationMs.reset();
    // The offer is captured by value, since the reference ends with this call while the button may
    // be pressed much later.
    toast.action = ToastAction{QStringLiteral("Restart to update"), [this, offer] { installUpdate(offer); }};
    deps_.toasts->show(std::move(toast));
}

void UpdateController::installUpdate(const UpdateOffer& offer) {
    if (installing_) return;
    if (deps_.confirmClose && !deps_.confirmClose()) return;
    // Makes a second press do nothing; cleared below after a reported failure too, so the install
    // can be tried again.
    installing_ = true;
    const int loading = deps_.toasts->loading(QStringLiteral("Getting Tovasco Motion %1…").arg(offer.version));
    try {
        deps_.service->downloadAndInstall(offer);
        deps_.toasts->dismiss(loading);
        if (deps_.restart) deps_.restart();
    } catch (const std::exception& e) {
        deps_.toasts->dismiss(loading);
        deps_.toasts->error(QStringLiteral("Couldn't install the update"), sentenceOf(e));
    }
    installing_ = false;
}

}  // namespace tovasco::ui
