// The editor's side of in-app updates: the update controller's signals become
// the editor's toasts, its hooks ask the unsaved-changes question and
// restart, the start-up runs the quiet check, and without an updater nothing
// is offered. The controller's own flow and the network updater are tested
// with the host.

#include "editor_fixture.h"

#include "document/history.h"
#include "host/fakes.h"
#include "host/updater.h"
#include "shell/primitives/dialog.h"

#include <QPushButton>
#include <QTimer>

using namespace std::chrono;
using namespace tovasco;
using namespace tovasco::ui;
using tovasco::test::EditorFixture;

namespace {

// The version given here comes back in the toast titles, so offerOf("1.1.0") leads to "Tovasco
// Motion 1.1.0 is ready".
host::UpdateOffer offerOf(const QString& version) {
    host::UpdateOffer offer;
    offer.version = version;
    offer.url = QUrl(QStringLiteral("https://updates.example.com/tovasco-motion"));
    return offer;
}

// Answers later, as the network does; installs wait until the test finishes them.
class FakeUpdater final : public host::Updater {
public:
    bool on = true;
    // An update is on offer by default; a test that wants the "up to date" answer resets this
    // first.
    std::optional<host::UpdateOffer> offer = offerOf(QStringLiteral("1.1.0"));
    // A non-empty text makes check() fail with it, whatever `offer` holds.
    QString checkError;
    int checks = 0;
    int installs = 0;
    // The callback of the install under way, empty when none is waiting. It lets a test look at
    // the editor in the middle of an install.
    std::function<void(const std::optional<QString>&)> pendingInstall;

    bool enabled() const override { return on; }
    // The answer is put together at the call and delivered on a later turn of the event loop.
    // Changing `offer` or `checkError` afterwards does not alter a check already under way, and a
    // test has to let events run before it looks for the toast.
    void check(std::function<void(const host::UpdateCheck&)> done) override {
        ++checks;
        host::UpdateCheck result;
        result.error = checkError;
        if (checkError.isEmpty()) result.offer = offer;
        // With `this` as the context object, Qt drops the call if the updater is destroyed before
        // the timer fires.
        QTimer::singleShot(0, this, [done, result] { done(result); });
    }
    void downloadAndInstall(const host::UpdateOffer&, std::function<void(const std::optional<QString>&)> done) override {
        ++installs;
        pendingInstall = std::move(done);
    }
    // No argument means the install succeeded; a text is the reason it failed. The editor's
    // callback runs inside this call, so its effects can be checked on the next line without
    // waiting.
    void finishInstall(const std::optional<QString>& error = std::nullopt) {
        ASSERT_TRUE(pendingInstall);
        // The member is emptied before the callback runs, so an install started from the callback
        // keeps its own entry, and finishing the same install twice fails the assertion above.
        std::exchange(pendingInstall, {})(error);
    }
};

// Hidden dialogs are passed over, so one that was answered but not yet deleted is not taken for a
// new question. Returns null while no such dialog is open.
QDialog* visibleDialog(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<DialogContent*>(w);
        if (d && d->isVisible() && d->title()->text() == title) return d;
    }
    return nullptr;
}

class EditorUpdates : public EditorFixture {
protected:
    // A desktop editor over the fake updater (or none) on a clock that only
    // the test moves.
    Editor& makeDesktop(host::Updater* with) {
        return make("data", [this, with](EditorOptions& o) {
            o.services.host = &host;
            o.services.updater = with;
            // Counts the request and leaves the test process running.
            o.services.restart = [this] { ++restarts; };
            o.clock = &clock;
        });
    }
    // Keeps the order of the toast list and its duplicates: last() belongs to toasts().back(), and
    // count() can tell one offer from two.
    QStringList titles() const {
        QStringList out;
        for (const auto& t : editor->toasts().toasts()) out << t.title;
        return out;
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    // Clicks `answer` in the unsaved-changes question as soon as it is open.
    void answerUnsavedQuestion(const QString& projectName, const QString& answer) {
        // Call this before the click that raises the question, since that click may not return
        // until the question is answered. The timer belongs to `owner`, so polling ends with it if
        // the dialog never appears.
        auto* poll = new QTimer(owner.get());
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, projectName, answer] {
            QDialog* dialog = visibleDialog(QStringLiteral("Save changes to “%1”?").arg(projectName));
            if (!dialog) return;
            // Stopped before the click, because the click can let events run and a second timeout
            // would look for the dialog again.
            poll->stop();
            poll->deleteLater();
            // Searched inside the dialog, so a button with the same label elsewhere in the window
            // is not pressed.
            auto* b = find<QPushButton>(answer, dialog);
            ASSERT_NE(b, nullptr) << answer.toStdString();
            QTest::mouseClick(b, Qt::LeftButton);
        });
        poll->start(10);
    }

    host::fakes::ManualClock clock;
    host::fakes::FakeWindows windows;
    // Declared after the clock and the windows because it is built from them; members are
    // constructed in the order of declaration.
    host::Host host{clock, windows};
    FakeUpdater updater;
    int restarts = 0;
};

}  // namespace

TEST_F(EditorUpdates, ChecksOnRequestShowTheirOutcomeAsToasts) {
    // An empty `error` means the check itself works; a missing `description` means the toast must
    // have none.
    struct Case {
        const char* name;
        bool offered;
        const char* error;
        ToastKind kind;
        const char* title;
        std::optional<QString> description;
    };
    const Case cases[] = {
        {"offer", true, "", ToastKind::Info, "Tovasco Motion 1.1.0 is ready",
         QStringLiteral("Restart to update. You'll be asked about unsaved changes first.")},
        {"up to date", false, "", ToastKind::Success, "Tovasco Motion is up to date", std::nullopt},
        {"failure", true, "The update service can't be reached.", ToastKind::Error, "Couldn't check for updates",
         QStringLiteral("The update service can't be reached.")},
    };
    Editor& e = makeDesktop(&updater);
    EXPECT_TRUE(e.hasInAppUpdates());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.offered) updater.offer = offerOf("1.1.0");
        else updater.offer.reset();
        updater.checkError = c.error;
        // Toasts of earlier cases are still in the list, so each case waits for one more than
        // before and reads the last.
        const auto before = e.toasts().toasts().size();
        e.checkForUpdatesNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return e.toasts().toasts().size() == before + 1; }));
        const ToastEntry& toast = e.toasts().toasts().back();
        EXPECT_EQ(toast.kind, c.kind);
        EXPECT_EQ(toast.title, c.title);
        EXPECT_EQ(toast.description, c.description);
        // The failure case has an offer set as well, yet its toast must carry no action: true and
        // an empty error is met by the first case alone.
        EXPECT_EQ(toast.action.has_value(), c.offered && QString(c.error).isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(c.title) != nullptr; }));  // on screen
    }
    // The offer stays until it is dismissed; its action is on the toast.
    const ToastEntry* offer = nullptr;
    for (const auto& t : e.toasts().toasts())
        if (t.title == "Tovasco Motion 1.1.0 is ready") offer = &t;
    ASSERT_NE(offer, nullptr);
    // No duration means that no timeout takes the toast away.
    EXPECT_FALSE(offer->durationMs.has_value());
    EXPECT_NE(button("Restart to update"), nullptr);
}

TEST_F(EditorUpdates, RestartToUpdateShowsProgressThenRestartsOrSaysWhy) {
    Editor& e = makeDesktop(&updater);
    // Announced twice (found at start, then asked for): both offers go once one is used.
    e.updates().announceUpdate(offerOf("1.1.0"));
    // A check on request announces a version even if it was announced before, hence the two equal
    // toasts.
    e.checkForUpdatesNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().count("Tovasco Motion 1.1.0 is ready") == 2; }));

    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Restart to update") != nullptr; }));
    QTest::mouseClick(button("Restart to update"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.installs == 1; }));
    EXPECT_EQ(titles().count("Tovasco Motion 1.1.0 is ready"), 0);
    EXPECT_EQ(titles().last(), "Getting Tovasco Motion 1.1.0…");
    EXPECT_EQ(e.toasts().toasts().back().kind, ToastKind::Loading);
    // Asking again while it installs starts nothing more.
    e.updates().installUpdate(offerOf("1.1.0"));
    // Gives a second install the chance to start before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(updater.installs, 1);

    updater.finishInstall();
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(titles().filter("Getting").isEmpty());

    // A failed install says why and keeps the editor running.
    e.updates().installUpdate(offerOf("1.1.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.installs == 2; }));
    updater.finishInstall(QStringLiteral("The download's signature doesn't match."));
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(titles().filter("Getting").isEmpty());
    ASSERT_FALSE(e.toasts().toasts().empty());
    EXPECT_EQ(e.toasts().toasts().back().kind, ToastKind::Error);
    EXPECT_EQ(e.toasts().toasts().back().title, "Couldn't install the update");
    EXPECT_EQ(e.toasts().toasts().back().description, "The download's signature doesn't match.");
    // The flag has to clear after a failure too, since a request made during an install is
    // ignored.
    EXPECT_FALSE(e.updates().isInstalling());
}

TEST_F(EditorUpdates, UnsavedWorkIsAskedAboutBeforeInstalling) {
    Editor& e = makeDesktop(&updater);
    // The rename makes the project dirty and also sets the name that the question's title shows,
    // which answerUnsavedQuestion() matches.
    e.project().apply([](model::Project& p) { p.name = "Summer sale"; });
    ASSERT_TRUE(e.isDirty());

    // Cancel: nothing installed, the project kept, the offer gone until a later check.
    e.updates().announceUpdate(offerOf("1.1.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Restart to update") != nullptr; }));
    answerUnsavedQuestion("Summer sale", "Cancel");
    QTest::mouseClick(button("Restart to update"), Qt::LeftButton);
    // isInstalling() is already false before the click, so the wait also needs the offer to be
    // gone; otherwise it could end before anything was asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !e.updates().isInstalling() && titles().count("Tovasco Motion 1.1.0 is ready") == 0; }));
    EXPECT_EQ(updater.installs, 0);
    EXPECT_TRUE(e.isDirty());
    EXPECT_EQ(e.project().project()->name, "Summer sale");
    e.checkForUpdatesNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().count("Tovasco Motion 1.1.0 is ready") == 1; }));

    // "Don't save": the install goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("Restart to update") != nullptr; }));
    answerUnsavedQuestion("Summer sale", "Don't save");
    QTest::mouseClick(button("Restart to update"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.installs == 1; }));
    updater.finishInstall();
    EXPECT_EQ(restarts, 1);
}

TEST_F(EditorUpdates, TheQuietCheckRunsFiveSecondsAfterTheStartUpEnds) {
    Editor& e = makeDesktop(&updater);
    // At most 400 rounds of 50 ms, 20 seconds on the manual clock. A start-up that never ends
    // fails the assertion below and does not hang the test.
    for (int i = 0; i < 400 && !e.startup().ended(); ++i) {
        QCoreApplication::processEvents();
        clock.advance(milliseconds(50));
    }
    ASSERT_TRUE(e.startup().ended());
    EXPECT_EQ(updater.checks, 0);
    // 4999 ms is one short of the delay; the next millisecond makes 5000 and the check starts
    // inside advance() itself.
    clock.advance(milliseconds(4999));
    EXPECT_EQ(updater.checks, 0);
    clock.advance(milliseconds(1));
    EXPECT_EQ(updater.checks, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return titles().count("Tovasco Motion 1.1.0 is ready") == 1; }));
    // Announced once: the same version found again by the quiet check says nothing.
    e.updates().checkForUpdatesOnStart();
    // The second check must have run, and its answer been delivered by processEvents(), before a
    // count of one proves that it stayed silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.checks == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles().count("Tovasco Motion 1.1.0 is ready"), 1);
}

TEST_F(EditorUpdates, WithoutAnUpdaterNothingIsCheckedOrOffered) {
    struct Case {
        const char* name;
        bool desktop;
        bool updaterGiven;
        bool enabled;
    };
    const Case cases[] = {
        {"no updater", true, false, false},
        {"no address or key", true, true, false},
        {"outside the desktop", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUpdater fake;
        fake.on = c.enabled;
        // Two ways to have no updates on the desktop: no updater at all, or one that is given but
        // reports itself disabled.
        host::Updater* given = c.updaterGiven ? &fake : nullptr;
        Editor& e = make(c.name, [&](EditorOptions& o) {
            if (c.desktop) o.services.host = &host;
            o.services.updater = given;
            o.clock = &clock;
        });
        EXPECT_FALSE(e.hasInAppUpdates());
        for (int i = 0; i < 400 && !e.startup().ended(); ++i) {
            QCoreApplication::processEvents();
            clock.advance(milliseconds(50));
        }
        EXPECT_TRUE(e.startup().ended());
        // Well past the five seconds after which the quiet check would run.
        clock.advance(seconds(30));
        QCoreApplication::processEvents();
        EXPECT_EQ(fake.checks, 0);
        e.checkForUpdatesNow();
        QCoreApplication::processEvents();
        EXPECT_EQ(fake.checks, 0);
        if (!c.desktop) {
            ASSERT_FALSE(e.toasts().toasts().empty());
            EXPECT_EQ(e.toasts().toasts().back().title, "Updates come with the desktop app");
        }
        EXPECT_EQ(titles().filter("is ready").size(), 0);
        // The window and `owner` go before `fake` leaves scope, because the editor was given its
        // address. Clearing `editor` leaves no stale pointer for the next case.
        window.reset();
        editor = nullptr;
        owner.reset();
    }
}
