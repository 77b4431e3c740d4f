#pragma once
// The editor's side of in-app updates: a quiet check after start-up, a check
// on request, the offer toast and the install that restarts the program. The
// updater itself (manifest, signature, installer) sits behind UpdateService.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tovasco::ui {

class ToastStore;

struct UpdateOffer {
    QString version;
};

// A failure carries its sentence (thrown as std::exception by the updater).
class UpdateService {
public:
    virtual ~UpdateService() = default;
    // False when in-app updates are off (no endpoint or key configured).
    virtual bool enabled() const = 0;
    // The newer version on offer, or none. Throws on failure.
    virtual std::optional<UpdateOffer> check() = 0;
    // Downloads, verifies and installs `offer`. Throws on failure.
    virtual void downloadAndInstall(const UpdateOffer& offer) = 0;
};

// Updates off: nothing is ever offered.
class NoUpdates final : public UpdateService {
public:
    bool enabled() const override { return false; }
    std::optional<UpdateOffer> check() override { return std::nullopt; }
    void downloadAndInstall(const UpdateOffer&) override {}
};

struct UpdateDeps {
    std::shared_ptr<UpdateService> service;
    ToastStore* toasts = nullptr;
    bool isDesktop = false;
    std::function<bool()> confirmClose;  // the unsaved-changes question
    std::function<void()> restart;
};

class UpdateController {
public:
    explicit UpdateController(UpdateDeps deps);

    // Whether "Check for updates…" is offered.
    bool hasInAppUpdates() const;
    void checkForUpdatesOnStart();
    void checkForUpdatesNow();
    void announceUpdate(const UpdateOffer& offer);
    void installUpdate(const UpdateOffer& offer);

    const std::optional<QString>& lastAnnounced() const { return lastAnnounced_; }
    bool installing() const { return installing_; }

private:
    UpdateDeps deps_;
    std::optional<QString> lastAnnounced_;
    bool installing_ = false;
};

}  // namespace tovasco::ui
