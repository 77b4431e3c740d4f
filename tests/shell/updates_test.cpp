#include "shell/toasts.h"
#include "shell/updates.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace tovasco::ui;

namespace {

class FakeUpdates final : public UpdateService {
public:
    bool on = true;
    std::optional<UpdateOffer> offer = UpdateOffer{"1.1.0"};
    bool failCheck = false;
    bool failInstall = false;
    int installs = 0;
    std::function<void()> duringInstall;
    bool enabled() const override { return on; }
    std::optional<UpdateOffer> check() override {
        if (failCheck) throw std::runtime_error("The update service can't be reached.");
        return offer;
    }
    void downloadAndInstall(const UpdateOffer&) override {
        ++installs;
        if (duringInstall) duringInstall();
        if (failInstall) throw std::runtime_error("The download's signature doesn't match.");
    }
};

struct Fixture {
    std::shared_ptr<FakeUpdates> service = std::make_shared<FakeUpdates>();
    ToastStore toasts;
    bool mayClose = true;
    int restarts = 0;
    UpdateController controller{{service, &toasts, true, [this] { return mayClose; }, [this] { ++restarts; }}};
    QStringList titles() const {
        QStringList out;
        for (const auto& t : toasts.toasts()) out << t.title;
        return out;
    }
};

}  // namespace

TEST(Updates, FoundAtStartItIsAnnouncedOnceAndAgainOnRequest) {
    Fixture f;
    f.controller.checkForUpdatesOnStart();
    f.controller.checkForUpdatesOnStart();
    EXPECT_EQ(f.titles(), QStringList{"Tovasco Motion 1.1.0 is ready"});
    const ToastEntry& toast = f.toasts.toasts().back();
    EXPECT_EQ(toast.description, "Restart to update. You'll be asked about unsaved changes first.");
    EXPECT_FALSE(toast.durationMs.has_value());
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->label, "Restart to update");
    f.controller.checkForUpdatesNow();
    EXPECT_EQ(f.titles().count("Tovasco Motion 1.1.0 is ready"), 2);
}

TEST(Updates, ChecksOnRequestReportEveryOutcome) {
    Fixture f;
    f.service->offer.reset();
    f.controller.checkForUpdatesNow();
    EXPECT_EQ(f.titles().last(), "Tovasco Motion is up to date");
    f.service->failCheck = true;
    f.controller.checkForUpdatesNow();
    EXPECT_EQ(f.titles().last(), "Couldn't check for updates");
    EXPECT_EQ(f.toasts.toasts().back().description, "The update service can't be reached.");
    // The quiet check says nothing.
    const auto shown = f.toasts.toasts().size();
    f.controller.checkForUpdatesOnStart();
    EXPECT_EQ(f.toasts.toasts().size(), shown);
}

TEST(Updates, OffMeansNoQuietCheckAndNoMenuEntry) {
    Fixture f;
    f.service->on = false;
    EXPECT_FALSE(f.controller.hasInAppUpdates());
    f.controller.checkForUpdatesOnStart();
    EXPECT_TRUE(f.toasts.toasts().empty());
    UpdateController none({nullptr, &f.toasts, true, {}, {}});
    EXPECT_FALSE(none.hasInAppUpdates());
}

TEST(Updates, InstallAsksFirstRunsOnceAndRestarts) {
    Fixture f;
    f.mayClose = false;
    f.controller.installUpdate({"1.1.0"});
    EXPECT_EQ(f.service->installs, 0) << "Cancel on the unsaved question installs nothing";

    f.mayClose = true;
    // A second click while the first install runs starts nothing.
    f.service->duringInstall = [&] {
        EXPECT_EQ(f.titles().last(), "Getting Tovasco Motion 1.1.0…");
        f.controller.installUpdate({"1.1.0"});
    };
    f.controller.installUpdate({"1.1.0"});
    EXPECT_EQ(f.service->installs, 1);
    EXPECT_EQ(f.restarts, 1);
    EXPECT_TRUE(f.titles().filter("Getting").isEmpty()) << "the loading toast is dismissed";

    f.service->failInstall = true;
    f.service->duringInstall = {};
    f.controller.installUpdate({"1.1.0"});
    EXPECT_EQ(f.titles().last(), "Couldn't install the update");
    EXPECT_EQ(f.toasts.toasts().back().description, "The download's signature doesn't match.");
    EXPECT_EQ(f.restarts, 1);
    EXPECT_FALSE(f.controller.installing());
}
