/*
 * Gives tests a full editor in a real widget window, with the file pickers and the desktop's color
 * scheme under the test's control. SetUp() installs a file platform whose pickers answer from
 * queues; make() then starts the editor, and find() reaches its widgets by accessible name. A test
 * queues its picker answers before the action that asks for them. TearDown() takes down the
 * window, the owner and the platform, in that order.
 */
#pragma once
// An editor in a 1600 × 1000 window over private storage, with the desktop
// file platform on the host's real file commands and scripted file dialogs.

#include "files/file_platform.h"
#include "host/host.h"
#include "shell/editor.h"
#include "shell/editor_frame.h"
#include "shell/editor_window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace tovasco::test {

class ScriptedDialogs final : public engine::ShellDialogs {
public:
    std::deque<std::optional<QString>> openAnswers, saveAnswers, folderAnswers;
    std::optional<QString> openFile(const Filter&) override { return next(openAnswers); }
    std::optional<QString> saveFile(const QString&, const std::optional<Filter>&) override { return next(saveAnswers); }
    std::optional<QString> openFolder() override { return next(folderAnswers); }
    void revealInFolder(const QString&) override {}

private:
    // An empty queue answers nullopt, the same as a queued nullopt. The value is swapped out first
    // because pop_front() destroys the element.
    static std::optional<QString> next(std::deque<std::optional<QString>>& q) {
        std::optional<QString> v;
        if (q.empty()) return v;
        v.swap(q.front());
        q.pop_front();
        return v;
    }
};

// The host's file commands run in place, with their own sentences.
inline engine::HostFileCalls directFileCalls() {
    engine::HostFileCalls calls;
    // The host reports failure in its result value; here it becomes a thrown FileError that
    // carries the host's own text.
    calls.readProject = [](const QString& path) {
        auto r = host::readProjectNow(path);
        if (!r) throw engine::FileError(r.error());
        return r.value();
    };
    calls.writeFile = [](const QString& path, const QByteArray& bytes) {
        auto r = host::writeFileNow(engine::makeWriteFileRequest(path, bytes));
        if (!r) throw engine::FileError(r.error());
    };
    calls.writeExport = [](const QString&, const QString&, const QByteArray&) -> QString {
        throw engine::FileError("not in these tests");
    };
    return calls;
}

struct FakeColorScheme {
    bool dark = false;
    std::vector<std::function<void()>> handlers;
    ui::SystemColorScheme scheme() {
        // Both functions hold a pointer to this object, so it must stay where it is for as long as
        // an editor may call them.
        return {[this] { return dark; }, [this](std::function<void()> h) { handlers.push_back(std::move(h)); }};
    }
    void set(bool d) {
        dark = d;
        for (auto& h : handlers) h();
    }
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        dialogs = std::make_shared<ScriptedDialogs>();
        engine::setFilePlatform(std::make_shared<engine::DesktopFilePlatform>(dialogs, directFileCalls()));
    }
    void TearDown() override {
        window.reset();
        editor = nullptr;
        owner.reset();
        engine::setFilePlatform(nullptr);
        // Runs what is still queued while the temporary folder exists, since the members are
        // destroyed only after TearDown().
        QCoreApplication::processEvents();
    }
    // Data folder name lets two editors share storage; `adjust` changes the
    // options before the editor is made.
    ui::Editor& make(const QString& data = "data", const std::function<void(ui::EditorOptions&)>& adjust = {}) {
        ui::EditorOptions options;
        options.services.dataFolder = home.path() + "/" + data;
        options.colorScheme = scheme.scheme();
        options.autosave = false;
        // Comes after the defaults are set, so it can override them, and before the options are
        // moved into the editor.
        if (adjust) adjust(options);
        owner = std::make_unique<QObject>();
        window = std::make_unique<QWidget>();
        window->resize(1600, 1000);
        editor = ui::startEditorWindow(std::move(options), window.get(), owner.get());
        window->show();
        QCoreApplication::processEvents();
        return *editor;
    }
    ui::AppRoot* root() const { return ui::appRootOf(window.get()); }
    // Without a root, searches the visible top-level windows, dialogs included; with one, only
    // that widget and its descendants. The root itself is tried before its children, hidden
    // widgets are passed over, and null means no visible match of type T.
    template <typename T = QWidget>
    T* find(const QString& name, QWidget* in = nullptr) const {
        QList<QWidget*> tops = in ? QList<QWidget*>{in} : QApplication::topLevelWidgets();
        for (QWidget* top : tops) {
            if (!top->isVisible()) continue;
            if (top->accessibleName() == name) {
                if (auto* t = qobject_cast<T*>(top)) return t;
            }
            for (T* w : top->findChildren<T*>())
                if (w->accessibleName() == name && w->isVisible()) return w;
        }
        return nullptr;
    }
    QString path(const QString& name) const { return home.path() + "/" + name; }

    QTemporaryDir home;
    FakeColorScheme scheme;
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<QWidget> window;
    ui::Editor* editor = nullptr;
};

}  // namespace tovasco::test
