#pragma once
// A person at the editor. `JourneyRun` is one run of the program: the editor
// window made as the program makes it (ui::startEditorWindow over a host, the
// desktop file platform on the host's own file commands, no audio device)
// over a data folder that outlives the run, so a journey can quit and start
// again. `Journey` is the person's hands and eyes: it finds controls by their
// accessible names anywhere on the screen (the window, its popovers and
// dialogs), clicks, types, presses keys, drags on the canvas in canvas
// coordinates, waits for what should come, and reads what is shown.

#include "document/records.h"
#include "host/fakes.h"
#include "host/host.h"
#include "shell/editor.h"
#include "shell/editor_fixture.h"

#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tovasco::ui {
class CanvasPanel;
}

namespace tovasco::journeys {

// One run of the program over `dataFolder`. Its file dialogs answer from
// `dialogs`; the media panel's chooser answers from `mediaPicks`.
class JourneyRun {
public:
    JourneyRun(const QString& dataFolder, std::shared_ptr<test::ScriptedDialogs> dialogs, bool autosave);
    ~JourneyRun();
    JourneyRun(const JourneyRun&) = delete;
    JourneyRun& operator=(const JourneyRun&) = delete;

    ui::Editor& editor() { return *editor_; }
    QMainWindow* window() { return window_.get(); }
    // Moves the start-up's clock on (the splash's shortest showing).
    void advanceClock(std::chrono::milliseconds by) { clock_.advance(by); }
    bool closed() const { return closed_; }
    QString title() const { return title_; }

private:
    host::fakes::ManualClock clock_;
    host::fakes::FakeWindows windows_;
    std::unique_ptr<host::Host> host_;
    std::unique_ptr<QObject> owner_;
    std::unique_ptr<QMainWindow> window_;
    ui::Editor* editor_ = nullptr;
    bool closed_ = false;
    QString title_;
};

class Journey {
public:
    // The data folder is a fresh private one unless given.
    explicit Journey(QString dataFolder = {});
    ~Journey();

    // ---- The program.
    // Starts the program over the journey's data folder and waits until its
    // start-up has ended. A question asked on the way (the recovery offer)
    // waits for its answer: `whenAsked` is the person looking at it and
    // answering, called while it is on the screen.
    ui::Editor& start(bool autosave = false, std::function<void()> whenAsked = {});
    // Quits through File ▸ Exit and tears the whole program down; false when
    // the window refused to close.
    bool quit();
    // Tears the program down without asking (as after the window closed).
    void tearDown();
    ui::Editor& editor() { return run_->editor(); }
    bool running() const { return run_ != nullptr; }
    QMainWindow* window() { return run_ ? run_->window() : nullptr; }
    QString dataFolder() const { return data_; }
    QString path(const QString& name) const { return home_.path() + "/" + name; }
    test::ScriptedDialogs& dialogs() { return *dialogs_; }
    // What the media panel's file chooser answers next (one answer per opening).
    std::deque<QStringList> mediaPicks;

    // ---- Finding controls.
    // The visible widget with this accessible name, anywhere on the screen;
    // inside `within` when given.
    QWidget* find(const QString& name, QWidget* within = nullptr) const;
    template <typename T>
    T* find(const QString& name, QWidget* within = nullptr) const {
        for (QWidget* w : visibleNamed(name, within))
            if (auto* t = qobject_cast<T*>(w)) return t;
        return nullptr;
    }
    // Waits for the control to show up.
    QWidget* waitFor(const QString& name, QWidget* within = nullptr, int timeoutMs = 20000);
    // Every visible accessible name (for messages when a control is missing).
    QStringList visibleNames(QWidget* within = nullptr) const;

    // ---- Hands.
    // Clicks the middle of the control (a check box at its box); false when
    // it isn't there or is disabled.
    bool click(const QString& name, QWidget* within = nullptr);
    void click(QWidget* w, std::optional<QPoint> at = std::nullopt);
    void doubleClick(QWidget* w, std::optional<QPoint> at = std::nullopt);
    // Moves the pointer over the control (hover).
    void hover(QWidget* w, std::optional<QPoint> at = std::nullopt);
    // Selects all of a text field, types the text and ends with `end`.
    bool typeInto(const QString& name, const QString& text, Qt::Key end = Qt::Key_Return, QWidget* within = nullptr);
    // Chooses an entry of the application menu: the menu's title, then the
    // entries down to the one chosen ("File", "Open Recent", "Poster").
    bool chooseFromMenu(const QStringList& path);
    // A key (with modifiers) on the focused widget, or the window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Drags on the canvas from one canvas point to another in small steps.
    void dragOnCanvas(model::Point from, model::Point to, int steps = 12);
    void clickOnCanvas(model::Point at);
    // Drags what `mime` holds in from outside the canvas (a media tile, a
    // file) and lets go over a canvas point: the enter, move and drop the
    // workspace receives from a drag; `whileOver` looks at the canvas before
    // the drop. True when the canvas took it.
    bool dropOnCanvas(const QMimeData& mime, model::Point at, const std::function<void()>& whileOver = {});

    // ---- Waiting.
    // Runs the event loop until `done` holds or the time is up.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
    void settle();

    // ---- Eyes.
    QString textOf(const QString& name, QWidget* within = nullptr) const;
    static QString textOf(const QWidget* w);
    // Whether a visible label or button anywhere on the screen reads `text`.
    bool shows(const QString& text) const;
    // Every visible label's and button's text (for messages).
    QStringList visibleTexts(QWidget* within = nullptr) const;
    // The names of what a view paints itself (clips, bars) as assistive
    // technology reads them.
    static QStringList paintedNames(QWidget* view);
    // The window's title.
    QString title() const { return run_ ? run_->title() : QString(); }
    ui::CanvasPanel* canvas() const;
    QWidget* canvasWorkspace() const;
    // The stage as the canvas panel shows it now.
    QImage stagePicture();
    // The colour shown at a canvas point.
    QColor colorAt(model::Point canvasPoint);
    QPoint toWorkspace(model::Point canvasPoint) const;

private:
    void hookMediaChooser();
    QList<QWidget*> visibleNamed(const QString& name, QWidget* within) const;

    QTemporaryDir home_;
    QString data_;
    std::shared_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<JourneyRun> run_;
};

// Whether two colours are within `tolerance` on every channel.
bool near(QColor a, QColor b, int tolerance = 8);
// How many pixels of the picture inside `area` are within `tolerance` of `color`.
int pixelsNear(const QImage& picture, QRect area, QColor color, int tolerance);

// Names as one line, for failure messages.
QString names(const QStringList& list);
// A file's bytes, or none when it can't be read.
QByteArray readAll(const QString& path);

// Picks a format in the export dialog with the keyboard, as on a closed select.
bool chooseFormat(Journey& person, QWidget* dialog, const QString& value);
// The export dialog's export button as it is named now ("Export 5 sizes as PNG"…).
QString exportButtonName(QWidget* dialog);

}  // namespace tovasco::journeys
