/*
 * Drives a real editor window the way a person would and reads back what it shows. A run builds
 * the host, the window and the editor, and the journey holds at most one run at a time, over a
 * data folder that stays when a run ends. Actions look a widget up by its visible accessible name,
 * send it Qt test events and then settle; slower results are polled with waitUntil, which also
 * moves the run's manual clock. Pointers to widgets and the editor reference are good only until
 * the run is torn down, so look them up again after each start.
 */
#include "journey_harness.h"

#include "features/stage/canvas_panel.h"
#include "features/stage/stage_controller.h"
#include "features/timeline/media_panel.h"
#include "files/file_platform.h"
#include "files/prompts.h"
#include "host/shell_dialogs.h"
#include "media/audio_engine.h"
#include "shell/editor_window.h"
#include "shell/primitives/menu.h"
#include "shell/primitives/select.h"
#include "text/font_engine.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace tovasco::journeys {

using namespace std::chrono;

// ---------------------------------------------------------------- one run

JourneyRun::JourneyRun(const QString& dataFolder, std::shared_ptr<test::ScriptedDialogs> dialogs, bool autosave) {
    // As the program does before it makes its window.
    engine::installTextMeasurer();
    // The host works on the manual clock and the fake windows, which are declared before it in the
    // class and so outlive it.
    host_ = std::make_unique<host::Host>(clock_, windows_);
    host::initDesktop(std::move(dialogs), host::hostFileCalls(*host_));

    ui::EditorOptions options;
    options.services.host = host_.get();
    options.services.dataFolder = dataFolder;
    // Only remembers the title, so title() can tell what the editor asked for last.
    options.services.setTitle = [this](const QString& title) { title_ = title; };
    // owner_ is still null here; the lambda reads it when it is called, so owner_ has to be made
    // before startEditorWindow gets these options. As the connection's context it also ends the
    // connection when it is destroyed.
    options.services.listenOpenFiles = [this](std::function<void()> handler) {
        QObject::connect(host_.get(), &host::Host::open_files, owner_.get(), [handler] { handler(); });
    };
    // The editor shares the host's clock, so one advanceClock call moves time for both.
    options.clock = &clock_;
    options.autosave = autosave;
    // No audio device on these machines: the editor plays silently.
    options.audioOutput = [] { return engine::makeSilentBackend(); };
    // A fixed answer, and the change handler is dropped, so the desktop's own colour scheme can't
    // alter the pixels a journey compares.
    options.colorScheme = {[] { return true; }, [](std::function<void()>) {}};

    owner_ = std::make_unique<QObject>();
    window_ = std::make_unique<QMainWindow>();
    window_->resize(1440, 900);
    editor_ = ui::startEditorWindow(std::move(options), window_.get(), owner_.get());
    ui::Editor* editor = editor_;
    // Returning false keeps the window open. closed_ turns true only once the editor has agreed,
    // and quit() waits for exactly that.
    host::installCloseGuard(window_.get(), [this, editor] {
        if (!editor->confirmCloseWindow()) return false;
        closed_ = true;
        return true;
    });
    window_->show();
    QApplication::setActiveWindow(window_.get());
    (void)QTest::qWaitForWindowExposed(window_.get());
}

// The order here matters and differs from the members' default order: whatever uses the host has
// to go before the host does.
JourneyRun::~JourneyRun() {
    // The window and its panels go before the editor's stores.
    window_.reset();
    owner_.reset();
    // The file platform was installed over this host's file calls, so it is taken out before the
    // host is destroyed.
    engine::setFilePlatform(nullptr);
    // File commands still under way finish while the host exists to serve them.
    host_->waitForCommands();
    host_.reset();
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- the journey

Journey::Journey(QString dataFolder)
    : data_(dataFolder.isEmpty() ? home_.path() + "/data" : std::move(dataFolder)),
      dialogs_(std::make_shared<test::ScriptedDialogs>()) {}

Journey::~Journey() { tearDown(); }

// Any earlier run is torn down first, so references from it are dead after this call. The returned
// editor lives until the next start, quit or tearDown.
ui::Editor& Journey::start(bool autosave, std::function<void()> whenAsked) {
    tearDown();
    run_ = std::make_unique<JourneyRun>(dataFolder(), dialogs_, autosave);
    ui::Editor& e = run_->editor();
    // A question waits in an event loop of its own: the person answers from there.
    auto* look = new QTimer(run_->window());
    look->setInterval(50);
    // The timer also fires inside the question's own event loop, where start() itself is stuck. It
    // stops before calling whenAsked, because the answer spins the event loop too and would
    // otherwise come back in here; so one question per run is answered. The window is its parent,
    // so it goes with the run.
    QObject::connect(look, &QTimer::timeout, look, [look, &e, whenAsked] {
        if (!e.prompts().pending()) return;
        look->stop();
        if (whenAsked) whenAsked();
    });
    look->start();
    hookMediaChooser();
    settle();
    // The splash's shortest showing passes; the start-up then ends.
    run_->advanceClock(seconds(5));
    waitUntil([&e] { return e.startup().ended(); }, 20000);
    // Start-up may have replaced the panel hooked above, so the chooser is set again on what is
    // there now.
    hookMediaChooser();
    settle();
    return e;
}

// The media panel's file chooser answers from `mediaPicks` (the panel is made
// again with a new project, so every click looks again).
void Journey::hookMediaChooser() {
    if (!run_) return;
    for (auto* media : run_->window()->findChildren<ui::MediaPanel*>()) {
        media->pickFiles = [this] {
            // With no pick queued the chooser returns an empty list instead of opening a real
            // dialog, which would block the test.
            if (mediaPicks.empty()) return QStringList();
            QStringList answer = mediaPicks.front();
            mediaPicks.pop_front();
            return answer;
        };
    }
}

// With nothing running this is already true. When the entry can't be chosen or the window hasn't
// closed after ten seconds, the run is left standing so the journey can go on with it.
bool Journey::quit() {
    if (!run_) return true;
    if (!chooseFromMenu({QStringLiteral("File"), QStringLiteral("Exit")})) return false;
    const bool closed = waitUntil([this] { return run_->closed(); }, 10000);
    if (closed) tearDown();
    return closed;
}

// Popups are closed first, since an open one belongs to the window about to be destroyed. Calling
// this twice does no harm: without a run it returns at once.
void Journey::tearDown() {
    if (!run_) return;
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    run_.reset();
    QCoreApplication::processEvents();
}

// The search root itself can match, not just its children, and a hidden root gives nothing. A
// dialog with a parent is both a top-level widget and a descendant of its parent, so a widget can
// be listed twice.
QList<QWidget*> Journey::visibleNamed(const QString& name, QWidget* within) const {
    QList<QWidget*> found;
    const QList<QWidget*> tops = within ? QList<QWidget*>{within} : QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (!top->isVisible()) continue;
        if (top->accessibleName() == name) found << top;
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->accessibleName() == name && w->isVisible()) found << w;
    }
    return found;
}

// When several visible widgets share the name the first one wins; pass `within` to tell them
// apart.
QWidget* Journey::find(const QString& name, QWidget* within) const {
    const QList<QWidget*> found = visibleNamed(name, within);
    return found.isEmpty() ? nullptr : found.first();
}

// Looks once before any waiting, and gives null when the time is up.
QWidget* Journey::waitFor(const QString& name, QWidget* within, int timeoutMs) {
    QWidget* w = nullptr;
    waitUntil([&] { return (w = find(name, within)) != nullptr; }, timeoutMs);
    return w;
}

QStringList Journey::visibleNames(QWidget* within) const {
    QStringList names;
    const QList<QWidget*> tops = within ? QList<QWidget*>{within} : QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (!top->isVisible()) continue;
        for (QWidget* w : top->findChildren<QWidget*>())
            if (w->isVisible() && !w->accessibleName().isEmpty()) names << w->accessibleName();
    }
    // Parented dialogs are walked twice, once as top-level widgets and once under their parent,
    // hence the repeats.
    names.removeDuplicates();
    return names;
}

bool Journey::click(const QString& name, QWidget* within) {
    QWidget* w = find(name, within);
    if (!w || !w->isEnabled()) return false;
    click(w);
    return true;
}

void Journey::click(QWidget* w, std::optional<QPoint> at) {
    // The click may open the media chooser, and the panel may have been made anew since the last
    // hook.
    hookMediaChooser();
    // A check box takes clicks on its box, at its left.
    const QPoint point = at ? *at : qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
    // The move comes first so that the widget sees the pointer arrive before the press, as with a
    // real mouse.
    QTest::mouseMove(w, point);
    QTest::mouseClick(w, Qt::LeftButton, {}, point);
    settle();
}

void Journey::doubleClick(QWidget* w, std::optional<QPoint> at) {
    const QPoint point = at ? *at : w->rect().center();
    QTest::mouseDClick(w, Qt::LeftButton, {}, point);
    settle();
}

void Journey::hover(QWidget* w, std::optional<QPoint> at) {
    QTest::mouseMove(w, at ? *at : w->rect().center());
    settle();
}

bool Journey::typeInto(const QString& name, const QString& text, Qt::Key end, QWidget* within) {
    QWidget* w = find(name, within);
    if (!w || !w->isEnabled()) return false;
    w->setFocus(Qt::MouseFocusReason);
    // Selecting everything makes the typed text replace the old value instead of adding to it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, text);
    // Passing Qt::Key_unknown leaves the field without an ending key, so the text is typed but not
    // confirmed.
    if (end != Qt::Key_unknown) QTest::keyClick(w, end);
    settle();
    return true;
}

bool Journey::chooseFromMenu(const QStringList& path) {
    auto* bar = find<QMenuBar>(QStringLiteral("Application menu"));
    if (!bar || path.isEmpty()) return false;
    QMenu* menu = nullptr;
    for (QAction* trigger : bar->actions()) {
        // Titles on the bar are matched by the accessible name of their menu, while entries
        // further down are matched by their text.
        if (!trigger->menu() || trigger->menu()->accessibleName() != path.first()) continue;
        menu = trigger->menu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(trigger).center());
        break;
    }
    if (!menu || !waitUntil([menu] { return menu->isVisible(); }, 5000)) return false;
    // path[0] is already open, so this starts at 1. For "File", "Open Recent", "Journey", round 1
    // clicks "Open Recent" and moves `menu` to its submenu, and round 2 clicks "Journey" in there.
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && ui::MenuContent::textOf(a) == path[i]) entry = a;
        if (!entry || !entry->isEnabled()) {
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            return false;
        }
        const QPoint at = menu->actionGeometry(entry).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        if (QMenu* sub = entry->menu()) {
            if (!waitUntil([sub] { return sub->isVisible(); }, 5000)) return false;
            menu = sub;
        }
    }
    settle();
    settle();
    return true;
}

// Needs a run when nothing has the focus, since the key then goes to the window.
void Journey::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = window();
    QTest::keyClick(target, key, modifiers);
    settle();
}

// Asks the stage afresh each time, so the result fits the view as it is now; don't keep it across
// a zoom or a reopened file. Without a visible canvas it is (0, 0).
QPoint Journey::toWorkspace(model::Point p) const {
    ui::CanvasPanel* panel = canvas();
    if (!panel) return {};
    return panel->stage().artboardToClient(QPointF(p.x, p.y)).toPoint();
}

void Journey::dragOnCanvas(model::Point from, model::Point to, int steps) {
    QWidget* ws = canvasWorkspace();
    if (!ws) return;
    // Both ends are converted before the press, so a view that shifts during the drag doesn't move
    // the target.
    const QPoint a = toWorkspace(from);
    const QPoint b = toWorkspace(to);
    QTest::mouseMove(ws, a);
    QTest::mousePress(ws, Qt::LeftButton, {}, a);
    // Multiplying before dividing keeps the rounding from adding up: over 100 pixels in 12 steps
    // the first move is at 8 and the last at exactly 100, where 12 steps of a rounded 8 would end
    // at 96.
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(ws, a + (b - a) * i / steps);
    QTest::mouseRelease(ws, Qt::LeftButton, {}, b);
    settle();
}

void Journey::clickOnCanvas(model::Point at) {
    if (QWidget* ws = canvasWorkspace()) click(ws, toWorkspace(at));
}

bool Journey::dropOnCanvas(const QMimeData& mime, model::Point at, const std::function<void()>& whileOver) {
    QWidget* ws = canvasWorkspace();
    if (!ws) return false;
    const QPointF point = toWorkspace(at);
    const Qt::DropActions actions = Qt::CopyAction;
    QDragEnterEvent enter(point.toPoint(), actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ws, &enter);
    // Qt sends no move or drop to a widget that refused the enter, so this stops there too.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(point.toPoint(), actions, &mime, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(ws, &move);
    settle();
    if (whileOver) whileOver();
    QDropEvent drop(point, actions, &mime, Qt::NoButton, Qt::NoModifier);
    // sendEvent returns only after the event is handled, so events on the stack and a borrowed
    // `mime` are enough.
    QApplication::sendEvent(ws, &drop);
    settle();
    return drop.isAccepted();
}

// `done` is tested before the time, so a condition that already holds succeeds whatever the
// timeout. Nested waits and waits without a run both work.
bool Journey::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
        // The start-up's clock moves with the real one.
        if (run_) {
            // Only the time since the last round is added: at 30 ms and then 55 ms elapsed, the
            // clock moves by 30 and then by 25.
            const qint64 now = timer.elapsed();
            run_->advanceClock(milliseconds(now - last));
            last = now;
        }
    }
    return true;
}

// Handles what is already queued, with extra rounds for events that those cause. It doesn't wait
// for timers or background work; use waitUntil for that.
void Journey::settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QString Journey::textOf(const QString& name, QWidget* within) const {
    QWidget* w = find(name, within);
    return w ? textOf(w) : QString();
}

QString Journey::textOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return t->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    // Widgets of other kinds are read through their accessible description. `w` must not be null.
    return w->accessibleDescription();
}

QStringList Journey::visibleTexts(QWidget* within) const {
    QStringList texts;
    const QList<QWidget*> tops = within ? QList<QWidget*>{within} : QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (!top->isVisible()) continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
            const QString text = textOf(w);
            if (!text.isEmpty()) texts << text;
        }
    }
    return texts;
}

// Compares the whole text, so a part of a longer label doesn't count.
bool Journey::shows(const QString& text) const { return visibleTexts().contains(text); }

// Takes a null view, so the result of find() can be passed straight in. Only direct accessible
// children are read.
QStringList Journey::paintedNames(QWidget* view) {
    QStringList names;
    QAccessibleInterface* face = view ? QAccessible::queryAccessibleInterface(view) : nullptr;
    if (!face) return names;
    for (int i = 0; i < face->childCount(); ++i)
        if (QAccessibleInterface* child = face->child(i)) names << child->text(QAccessible::Name);
    return names;
}

ui::CanvasPanel* Journey::canvas() const { return find<ui::CanvasPanel>(QStringLiteral("Canvas")); }

QWidget* Journey::canvasWorkspace() const {
    ui::CanvasPanel* panel = canvas();
    return panel ? find(QStringLiteral("Canvas workspace"), panel) : nullptr;
}

QImage Journey::stagePicture() {
    settle();
    QWidget* ws = canvasWorkspace();
    if (!ws) return {};
    QImage picture = ws->grab().toImage();
    // One picture pixel per widget pixel, whatever the screen's scale.
    if (picture.size() != ws->size()) picture = picture.scaled(ws->size());
    return picture;
}

QColor Journey::colorAt(model::Point p) {
    const QImage picture = stagePicture();
    const QPoint at = toWorkspace(p);
    // A point scrolled out of the workspace gives an invalid colour.
    if (!picture.rect().contains(at)) return {};
    return picture.pixelColor(at);
}

// Alpha is ignored. With a tolerance of 8, a red of 239 matches 247 but not 248.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsNear(const QImage& picture, QRect area, QColor color, int tolerance) {
    int count = 0;
    // Clipping keeps pixelColor inside the picture; an area wholly outside becomes empty and
    // counts 0.
    area &= picture.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(picture.pixelColor(x, y), color, tolerance)) ++count;
    return count;
}

QString names(const QStringList& list) { return list.join(" | "); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes one arrow key per round and checks the value first, so going from index 0 to 3 is three
// Downs and success in the fourth round. The select is looked up again each round in case the
// dialog rebuilt it.
bool chooseFormat(Journey& person, QWidget* dialog, const QString& value) {
    for (int i = 0; i < 12; ++i) {
        auto* format = person.find<ui::Select>("Format", dialog);
        if (!format) return false;
        if (format->value() == value) return true;
        const int target = format->findData(value);
        format->setFocus();
        QTest::keyClick(format, target > format->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
        person.settle();
    }
    return false;
}

QString exportButtonName(QWidget* dialog) {
    // Matched by the text on the button but returned as its accessible name, which is what find()
    // and click() look for. An empty string means no such button.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text().startsWith("Export") && b->isVisibleTo(dialog)) return b->accessibleName();
    return {};
}

}  // namespace tovasco::journeys
