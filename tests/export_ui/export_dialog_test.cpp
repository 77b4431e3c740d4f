/*
 * Drives the export dialog and the resize-a-copy dialog of a real editor window through clicks and
 * key presses, then checks the files, toasts and notes that come out of it. The fixture sends
 * written files to a temporary folder and puts hooks in front of the write, so a test can make it
 * fail or hold it up. The dialog tests mostly follow one path: load a project with start, open the
 * dialog and wait for its encoder probes, choose settings by accessible name, export, and read the
 * result back. Work goes on while the event loop runs, so the tests wait on signals and status by
 * pumping events, and signal handlers are connected before the action that sets them off.
 */
#include "document/edit.h"
#include "document/factories.h"
#include "document/history.h"
#include "features/export/gif_encoder.h"
#include "features/export/ui/export_dialog.h"
#include "features/export/ui/spreadsheet_panel.h"
#include "files/preferences.h"
#include "media/ffmpeg_media.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "shell/dialogs.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/select.h"
#include "shell/primitives/toggle_group.h"
#include "support/animation_blocks.h"
#include "support/screenshots.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStandardItemModel>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <gif_lib.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace tovasco;
using namespace tovasco::model;
using tovasco::ui::ExportDialog;
using tovasco::ui::ResizeCopyDialog;

namespace {

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    // The condition is tested before the clock, so one that already holds returns true without
    // handling any events. The time limit is looked at once per round, so a slow round can overrun
    // it a little.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending. This short wait keeps the loop
        // from spinning while other threads do the work.
        QTest::qWait(5);
    }
    return true;
}

// Builds a project with one frame holding one rectangle layer. The defaults give 1000 ms at 160 ×
// 90, and the numbers the tests expect follow from that: at 30 frames a second, 1000 ms makes 30
// frames.
ProjectPtr design(double ms = 1000, double width = 160, double height = 90) {
    return createProject([&](Project& p) {
        p.name = "Promo";
        p.canvas.width = width;
        p.canvas.height = height;
        p.frames = {createFrame([&](Frame& f) {
            f.durationMs = ms;
            Layer rect = createRectLayer(p.canvas);
            rect.name = "Box";
            f.layers = {freeze(rect)};
        })};
    });
}

// Stays all zero when the file can't be opened or decoded, so a broken GIF shows up as failed size
// and frame checks rather than a crash.
struct GifInfo {
    int width = 0, height = 0, frames = 0;
};
GifInfo readGif(const QString& path) {
    GifInfo info;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.toLocal8Bit().constData(), &error);
    if (!gif) return info;
    // The sizes and the image count are read before the file is closed, because closing frees the
    // structure that gif points to. A failed slurp leaves info at zero but still goes on to the
    // close.
    if (DGifSlurp(gif) == GIF_OK) info = {gif->SWidth, gif->SHeight, gif->ImageCount};
    DGifCloseFile(gif, &error);
    return info;
}

// Frames of a video: the distinct pictures met stepping through it at the rate.
int videoFrames(const QByteArray& bytes, double fps) {
    // Returns 0 when the bytes can't be opened as a video, which the caller sees as a wrong frame
    // count.
    auto decoder = engine::VideoFrameDecoder::open(bytes);
    if (!decoder) return 0;
    std::set<double> seen;
    const double length = decoder->info().durationMs;
    // Steps by half a frame so that rounding of the timestamps can't jump over a picture: at 30
    // fps the step is about 16.7 ms. The same picture is met more than once, and the set keeps its
    // time just once. The extra 200 ms reaches past the stated length for a last frame that lies
    // at its edge.
    for (double ms = 0; ms <= length + 200; ms += 1000 / fps / 2) {
        if (decoder->frameAt(ms).isNull()) break;
        seen.insert(decoder->lastFrameMs());
    }
    return int(seen.size());
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers check
// that it exists or that its content can be probed.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds export plumbing to the editor fixture: a folder for the output, a write call that can be
// steered, and helpers that find widgets by accessible name. The helpers go through the dialog's
// visible controls, so renaming a control's accessible name breaks the tests that look for it.
class ExportDialogTest : public test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        ASSERT_TRUE(out.isValid());
        calls = test::directFileCalls();
        // The order counts here. beforeWrite runs first, so a test can hold the write before
        // anything has been decided, then writeFailure is turned into an exception, and the real
        // write happens only when neither stopped it. A simulated failure therefore leaves no file
        // behind.
        calls.writeExport = [this](const QString& folder, const QString& name, const QByteArray& bytes) -> QString {
            if (beforeWrite) beforeWrite();
            if (writeFailure) throw engine::FileError(*writeFailure);
            auto r = host::writeExportNow(engine::makeWriteExportRequest(folder, name, bytes));
            // The direct write reports failure in its result, while this call reports it by
            // throwing, so the error is turned into the same exception type that writeFailure
            // uses.
            if (!r) throw engine::FileError(r.error());
            return r.value();
        };
        engine::setFilePlatform(std::make_shared<engine::DesktopFilePlatform>(dialogs, calls));
    }

    // Makes an editor, loads the project and, unless told otherwise, points the export folder
    // preference at the temporary folder. With that preference set, exports are written without
    // asking; without it a save dialog is asked for the path. Some tests call this once per case
    // to begin with a new editor.
    ui::Editor& start(ProjectPtr project = design(), bool exportFolder = true) {
        ui::Editor& e = make();
        e.project().reset(project);
        if (exportFolder) e.preferences().update({{"exportFolder", out.path().toStdString()}});
        return e;
    }
    ExportDialog* dialog() const { return window->findChild<ExportDialog*>(); }
    ResizeCopyDialog* resizeDialog() const { return window->findChild<ResizeCopyDialog*>(); }

    // Opens the dialog through its command and waits for the probes.
    ExportDialog* openExport() {
        ExportDialog* d = dialog();
        EXPECT_NE(d, nullptr);
        int answers = 0;
        // Connected before the command runs, so an answer that arrives while the dialog opens is
        // counted too. The lambda writes to a local variable, which is why the connection is cut
        // before returning: the dialog can probe again later, when that variable is gone.
        auto c = QObject::connect(d, &ExportDialog::probed, d, [&answers] { ++answers; });
        editor->commands().runCommand("export");
        // Two answers are awaited, matching the dialog's two probes, video and transparentWebm. A
        // test that holds one of them back can't use this helper, because it would wait here until
        // the time is up.
        EXPECT_TRUE(waitUntil([&] { return answers >= 2; }));
        QObject::disconnect(c);
        EXPECT_TRUE(d->isVisible());
        return d;
    }
    template <typename T = QWidget>
    T* in(QWidget* where, const QString& name) const {
        // Returns the first match, or null. Visibility is judged relative to `where`, so a control
        // hidden inside the dialog counts as missing, and tests use null to check that something
        // isn't offered.
        for (T* w : where->findChildren<T*>())
            if (w->accessibleName() == name && w->isVisibleTo(where)) return w;
        return nullptr;
    }
    void click(QWidget* where, const QString& name) {
        QWidget* w = in(where, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        // A mouse click on a disabled widget would do nothing and the test would fail much later,
        // so it is caught here. These assertions end only this helper, not the test that called
        // it.
        ASSERT_TRUE(w->isEnabled()) << name.toStdString();
        // A check box takes clicks on its box and text, at its left.
        const QPoint at = qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        // Handling one round of events can queue further ones, such as layout or repaint work, so
        // a second round follows before the caller looks at the dialog.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Chooses a format with the keyboard, as a person does on the closed select.
    void chooseFormat(ExportDialog* d, const QString& value) {
        // Moves one entry per round towards the target and looks up the select afresh each time,
        // since a change of format can rebuild the controls. The seven formats the tests name lie
        // at most six steps apart, so ten rounds are enough. An entry that can't be reached, for
        // example a disabled one, ends in the failure below instead of an endless loop.
        for (int i = 0; i < 10; ++i) {
            auto* format = in<ui::Select>(d, "Format");
            ASSERT_NE(format, nullptr);
            if (format->value() == value) return;
            const int target = format->findData(value);
            format->setFocus();
            QTest::keyClick(format, target > format->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        FAIL() << "could not choose " << value.toStdString();
    }
    QStringList notes(ExportDialog* d) const {
        // This local list hides the fixture's folder of the same name inside this method.
        QStringList out;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->property("slot").toString() == "dialog-note" && l->isVisibleTo(d)) out.push_back(l->text());
        return out;
    }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files); }
    // Points into the editor's own list, so it should be fetched again after anything that may add
    // a toast. It is null when there are no toasts, which the tests assert before using it.
    const ui::ToastEntry* lastToast() const {
        return editor->toasts().toasts().empty() ? nullptr : &editor->toasts().toasts().back();
    }
    void exportAndWait(ExportDialog* d) {
        bool ended = false;
        // Connected before the click because click itself handles events, and a quick export could
        // end during it. A signal missed there would leave the wait below running for its full two
        // minutes.
        auto c = QObject::connect(d, &ExportDialog::exportEnded, d, [&ended] { ended = true; });
        click(d, in<QPushButton>(d, "Exporting…") ? "Exporting…" : exportLabel(d));
        EXPECT_TRUE(waitUntil([&] { return ended; }, 120000));
        QObject::disconnect(c);
    }
    // The button's label changes with the settings, for example Export GIF or Export 3 versions as
    // PNG, so it is found by how its text begins and its accessible name is handed on to click.
    QString exportLabel(ExportDialog* d) const {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text().startsWith("Export") && b->isVisibleTo(d)) return b->accessibleName();
        return {};
    }

    // Removed with its contents when the fixture is destroyed, so each test starts with an empty
    // folder. Cases within one test share it and have to clean up after themselves.
    QTemporaryDir out;
    engine::HostFileCalls calls;
    // While this holds a text, the write call throws it as a file error. Resetting it brings back
    // real writing.
    std::optional<QString> writeFailure;
    // Runs on the writing thread before each file is written.
    std::function<void()> beforeWrite;
};

TEST_F(ExportDialogTest, ExportsRealFilesAndReadsThemBack) {
    start();
    struct Case {
        QString format;
        QString toast;
        QString file;
    };
    const std::vector<Case> cases{{"mp4", "Your video is ready", "Promo.mp4"},
                                  {"gif", "Your GIF is ready", "Promo.gif"},
                                  {"lottie", "Your Lottie animation is ready", "Promo.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        ExportDialog* d = openExport();
        chooseFormat(d, c.format);
        // Scales the 160 wide design up to 480, which makes the height 90 × 480 / 160 = 270, as
        // checked below.
        if (c.format == "gif") click(d, "480px");
        EXPECT_EQ(d->settings().format, c.format);
        exportAndWait(d);
        EXPECT_FALSE(d->isVisible());
        const ui::ToastEntry* toast = lastToast();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(toast->title, c.toast);
        const QString path = out.filePath(c.file);
        ASSERT_TRUE(QFile::exists(path)) << files().join(", ").toStdString();
        const QByteArray bytes = readAll(path);
        // The description is rebuilt from the size of the bytes on disk, so the toast must report
        // the file as it was really written.
        EXPECT_EQ(toast->description, ui::fileToastDescription(c.file, bytes.size()));
        ASSERT_TRUE(toast->action.has_value());
        EXPECT_EQ(toast->action->label, "Show in folder");
        if (c.format == "mp4") {
            const auto probe = engine::probeVideoBytes(bytes);
            ASSERT_TRUE(probe.has_value());
            EXPECT_EQ(probe->width, 160);
            EXPECT_EQ(probe->height, 90);
            // One second at 30 frames a second.
            EXPECT_EQ(videoFrames(bytes, 30), 30);
        } else if (c.format == "gif") {
            const GifInfo gif = readGif(path);
            EXPECT_EQ(gif.width, 480);
            EXPECT_EQ(gif.height, 270);
            // One second gives 15 images, so the GIF runs at half the rate of the video by
            // default.
            EXPECT_EQ(gif.frames, 15);
        } else {
            const auto json = nlohmann::json::parse(bytes.toStdString());
            EXPECT_EQ(json["v"], "5.7.0");
            // The end point is counted in frames, not milliseconds: 1000 ms at 30 frames a second
            // is 30.
            EXPECT_EQ(json["op"], 30);
            EXPECT_EQ(json["w"], 160);
            EXPECT_EQ(json["h"], 90);
            ASSERT_FALSE(json["layers"].empty());
            EXPECT_EQ(json["layers"][0]["nm"], "Box");
        }
    }
    // A second export of the same name never replaces the first.
    ExportDialog* d = openExport();
    chooseFormat(d, "lottie");
    exportAndWait(d);
    EXPECT_TRUE(QFile::exists(out.filePath("Promo.json")));
    // The three files from the loop plus the new one. A replaced Promo.json would leave only
    // three.
    EXPECT_EQ(files().size(), 4);
    const QStringList json = QDir(out.path()).entryList({"*.json"});
    ASSERT_EQ(json.size(), 2);
    // The free name isn't fixed here: whichever of the two JSON files isn't Promo.json is taken as
    // the second. It stays empty if the first file is gone, and the toast check below then fails.
    const QString second = json.contains("Promo.json") ? (json[0] == "Promo.json" ? json[1] : json[0]) : QString();
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->description, ui::fileToastDescription(second, QFileInfo(out.filePath(second)).size()));
}

TEST_F(ExportDialogTest, ExportingShowsProgressRefusesToCloseAndCancelsWithoutAFile) {
    // 10000 ms at 30 frames a second makes 300 frames, the total that the progress bar and its
    // text must show. Large frames and a single drawing thread make the export last long enough to
    // be watched and cancelled midway.
    start(design(10000, 1080, 1920));
    ExportDialog* d = openExport();
    d->drawingThreads = 1;
    click(d, exportLabel(d));
    ASSERT_TRUE(d->exporting());
    // Waits for real progress, so the checks below see a running export and not just its first
    // moment.
    ASSERT_TRUE(waitUntil([&] { return d->status().done >= 3; }));

    auto* bar = in<QProgressBar>(d, "Export progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 300);
    EXPECT_GE(bar->value(), 3);
    auto* line = in<QLabel>(d, "Export progress text");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().startsWith("Rendering frame ")) << line->text().toStdString();
    EXPECT_TRUE(line->text().endsWith(" of 300…")) << line->text().toStdString();
    EXPECT_NE(in<QPushButton>(d, "Exporting…"), nullptr);
    EXPECT_FALSE(in<QPushButton>(d, "Exporting…")->isEnabled());
    // The footer offers Cancel; the corner's close button is off.
    EXPECT_NE(in<QPushButton>(d, "Cancel"), nullptr);
    // There may be no such button at this point, so the loop checks whichever it finds instead of
    // requiring one.
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->accessibleName() == "Close") {
            EXPECT_FALSE(b->isEnabled());
        }
    EXPECT_FALSE(in(d, "Format")->isEnabled());

    // Neither Escape, nor closing, nor another dialog takes it away.
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    d->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->exporting());

    bool ended = false;
    QObject::connect(d, &ExportDialog::exportEnded, d, [&ended] { ended = true; });
    click(d, "Cancel");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // A cancelled export goes back to Idle rather than Error. The dialog stays open without a
    // note, a toast or a partial file, and its buttons return to their resting labels.
    EXPECT_EQ(d->status().kind, ui::ExportStatus::Kind::Idle);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(notes(d).isEmpty());
    EXPECT_TRUE(editor->toasts().toasts().empty());
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
    EXPECT_NE(in<QPushButton>(d, "Close"), nullptr);
    EXPECT_NE(in<QPushButton>(d, "Export MP4"), nullptr);
}

TEST_F(ExportDialogTest, CancelStopsEveryKindOfExportWithoutAFileOrAMessage) {
    struct Case {
        QString format;
        bool severalSizes;
        QString progress;  // how the progress line begins
        QString button;    // the Export button again afterwards
    };
    const std::vector<Case> cases{
        {"gif", false, "Encoding frame ", "Export GIF"},
        {"sequence", false, "Rendering frame ", "Export SEQUENCE"},
        {"webm", false, "Rendering frame ", "Export WEBM"},
        {"mp4", true, "Size 1 of 5 (Current size) · rendering frame ", "Export 5 sizes as MP4"},
    };
    start(design(10000, 1080, 1920));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.toStdString() + (c.severalSizes ? " sizes" : ""));
        ExportDialog* d = openExport();
        d->drawingThreads = 1;
        chooseFormat(d, c.format);
        // The editor is shared by the cases, so the box may already be in the wanted state.
        // Clicking only on a difference keeps a click from turning it the wrong way.
        if (c.severalSizes != d->settings().severalSizes) click(d, "Export several sizes at once");
        // Both the label and the enabled state have to settle after the settings change, since
        // click asserts that the button is enabled.
        ASSERT_TRUE(waitUntil([&] { return in<QPushButton>(d, c.button) && in<QPushButton>(d, c.button)->isEnabled(); }));
        click(d, c.button);
        ASSERT_TRUE(d->exporting());
        ASSERT_TRUE(waitUntil([&] {
            const ui::ExportStatus& st = d->status();
            // Progress is counted in a different place for several sizes than for a single export.
            // The wait also ends when the export does, so that finishing too early is reported by
            // the assertion below and not as a timeout.
            return !d->exporting() || (st.batch ? st.batch->frame >= 2 : st.done >= 2);
        }));
        ASSERT_TRUE(d->exporting()) << "the export ended before it could be cancelled";
        const QString line = in<QLabel>(d, "Export progress text")->text();
        EXPECT_TRUE(line.startsWith(c.progress)) << line.toStdString();

        bool ended = false;
        auto connection = QObject::connect(d, &ExportDialog::exportEnded, d, [&ended] { ended = true; });
        click(d, "Cancel");
        ASSERT_TRUE(waitUntil([&] { return ended; }));
        QObject::disconnect(connection);
        EXPECT_EQ(d->status().kind, ui::ExportStatus::Kind::Idle);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(in<QProgressBar>(d, "Export progress"));
        EXPECT_TRUE(in(d, "Format")->isEnabled());
        ASSERT_NE(in<QPushButton>(d, c.button), nullptr);
        EXPECT_TRUE(in<QPushButton>(d, c.button)->isEnabled());
        EXPECT_NE(in<QPushButton>(d, "Close"), nullptr);
        // Only notes that contain this word are refused, because a format can show ordinary notes
        // of its own that may stay after cancelling.
        EXPECT_EQ(notes(d).filter("wrong"), QStringList());
        EXPECT_TRUE(editor->toasts().toasts().empty());
        EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
        // The dialog is closed so that the next case opens it again through the command, which
        // sets off new probes for openExport to wait for.
        click(d, "Close");
    }
}

// A clip is heard when it isn't muted and its volume is above 0. The note in the dialog and the
// audio track of the finished file must both agree with that rule, so the promise and the result
// are checked against each other.
TEST_F(ExportDialogTest, OnlyASoundThatIsHeardGoesIntoTheVideo) {
    struct Case {
        const char* name;
        bool muted;
        double volume;
        bool heard;
    };
    const std::vector<Case> cases{
        {"muted", true, 1, false},
        {"at volume 0", false, 0, false},
        {"audible", false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Editor& e = start();
        const auto imported = engine::importFiles({{"tone.wav", "", fixtures::makeWav(1.0), {}}}, e.assets());
        ASSERT_EQ(imported.audio.size(), 1u);
        AudioClip clip;
        clip.id = "clip";
        clip.assetId = imported.audio[0]->id;
        clip.name = "Tone";
        clip.durationMs = 1000;
        clip.muted = c.muted;
        clip.volume = c.volume;
        // The loaded project is shared and constant, so a copy is changed and then handed over as
        // a new project.
        Project withSound = *e.project().project();
        withSound.audioClips = {clip};
        e.project().reset(std::make_shared<const Project>(withSound));

        ExportDialog* d = openExport();
        EXPECT_EQ(notes(d).contains("Your sound is included in this video."), c.heard) << notes(d).join(" | ").toStdString();
        exportAndWait(d);
        const QByteArray bytes = readAll(out.filePath("Promo.mp4"));
        const auto probe = engine::probeVideoBytes(bytes);
        ASSERT_TRUE(probe.has_value()) << files().join(", ").toStdString();
        EXPECT_EQ(probe->hasAudio, c.heard);
        // The cases write to the same folder, and an export never replaces a file. If this one
        // stayed, the next video would get another name and the next case would read the old file.
        QFile::remove(out.filePath("Promo.mp4"));
    }
}

TEST_F(ExportDialogTest, FailuresAndDismissedSavesKeepTheDialogOpen) {
    struct Case {
        const char* name;
        bool exportFolder;
        std::optional<QString> failure;
        QStringList notes;
    };
    const std::vector<Case> cases{
        {"host failure", true, QString("Couldn't write the file: No space left on device"),
         {"Couldn't write the file: No space left on device"}},
        {"dismissed save dialog", false, std::nullopt, {}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFailure = c.failure;
        // A null value clears the export folder, so the write goes through a save dialog. No
        // answer has been queued for that dialog, and this counts as the person dismissing it.
        editor->preferences().update({{"exportFolder", c.exportFolder ? model::Json(out.path().toStdString()) : model::Json()}});
        ExportDialog* d = openExport();
        chooseFormat(d, "png");
        exportAndWait(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(notes(d), c.notes);
        // Only the real failure becomes an error with a note. A dismissed save dialog is the
        // person's own choice, so the dialog returns to Idle and says nothing.
        EXPECT_EQ(d->status().kind, c.failure ? ui::ExportStatus::Kind::Error : ui::ExportStatus::Kind::Idle);
        EXPECT_TRUE(editor->toasts().toasts().empty());
        EXPECT_TRUE(files().isEmpty());
        if (c.failure) {
            QLabel* alert = nullptr;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->text() == *c.failure) alert = l;
            ASSERT_NE(alert, nullptr);
            // The error's label carries this description, while the text itself stays the plain
            // message that the write reported.
            EXPECT_EQ(alert->accessibleDescription(), "alert");
        }
        click(d, "Close");
        EXPECT_FALSE(d->isVisible());
        // Closing also clears the error, so the failed export isn't shown again the next time the
        // dialog opens.
        EXPECT_EQ(d->status().kind, ui::ExportStatus::Kind::Idle);
    }
    // A save dialog that is answered writes where the person said, with the extension.
    writeFailure.reset();
    // The last case left the export folder cleared, so this export asks for a path. The queued
    // answer has no extension, and picked becomes picked.jpg from the chosen format.
    dialogs->saveAnswers.push_back(out.filePath("picked"));
    ExportDialog* d = openExport();
    chooseFormat(d, "jpg");
    exportAndWait(d);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(QFile::exists(out.filePath("picked.jpg")));
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->title, "Your image is ready");
}

// The support value holds the MP4 codec first and the WebM codec second, and an empty entry means
// that the format can't be encoded. With neither, MP4 stays selected but can't be exported; with
// only the second, the dialog switches to WebM by itself and says why; with both, MP4 stays and
// there is no note.
TEST_F(ExportDialogTest, ProbesDecideWhichVideoFormatsCanBeChosen) {
    struct Case {
        const char* name;
        engine::CodecSupport support;
        QString format;  // after the probe
        bool mp4Enabled, webmEnabled, exportEnabled;
        QStringList notes;
    };
    const std::vector<Case> cases{
        {"no encoder", {}, "mp4", false, false, false,
         {"This computer can't create videos with the built-in video engine, or export a GIF instead."}},
        {"refused MP4", {std::nullopt, QString("vp9")}, "webm", false, true, true,
         {"MP4 isn't available on this computer, so WebM is selected."}},
        {"both", {QString("avc"), QString("vp9")}, "mp4", true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ExportDialog* d = dialog();
        // Replaced before openExport because opening the dialog asks the probes. The support value
        // is copied into the lambda, which can outlive this round of the loop.
        d->probes.video = [support = c.support](engine::ExportSize, int) { return support; };
        d->probes.transparentWebm = [](engine::ExportSize, int) { return false; };
        openExport();
        EXPECT_EQ(d->settings().format, c.format);
        auto* format = in<ui::Select>(d, "Format");
        // A select gives no direct way to ask whether one entry is enabled, so the items of its
        // model are looked at.
        auto* model = qobject_cast<QStandardItemModel*>(format->model());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->item(format->findData("mp4"))->isEnabled(), c.mp4Enabled);
        EXPECT_EQ(model->item(format->findData("webm"))->isEnabled(), c.webmEnabled);
        for (const char* other : {"sequence", "gif", "png", "jpg", "lottie"})
            EXPECT_TRUE(model->item(format->findData(other))->isEnabled()) << other;
        EXPECT_EQ(notes(d), c.notes);
        EXPECT_EQ(in<QPushButton>(d, exportLabel(d))->isEnabled(), c.exportEnabled);
        if (c.format == "webm") {
            EXPECT_EQ(format->valueLabel()->text(), "WebM");
            // The transparent probe said no: the box is off, with the reason under it.
            auto* transparent = in<QCheckBox>(d, "Transparent background");
            ASSERT_NE(transparent, nullptr);
            EXPECT_FALSE(transparent->isEnabled());
            bool reason = false;
            for (QLabel* l : d->findChildren<QLabel*>())
                reason |= l->isVisibleTo(d) && l->text() == "Your computer cannot encode transparent WebM at these settings. "
                                                            "Use PNG sequence instead.";
            EXPECT_TRUE(reason);
        }
        // The other formats still export.
        chooseFormat(d, "gif");
        EXPECT_TRUE(in<QPushButton>(d, "Export GIF")->isEnabled());
        d->reject();
        EXPECT_FALSE(d->isVisible());
    }
}

// Changing the scale while a probe is still running must leave the newer answer in place, even
// when the older one arrives last. The first probe is held inside its callback, the second is let
// through, and only then is the first released. The dialog is opened by the bare command here, as
// openExport would wait for the answer that is being held back.
TEST_F(ExportDialogTest, AnswersForEarlierSettingsAreDropped) {
    start();
    ExportDialog* d = dialog();
    std::mutex m;
    std::condition_variable wake;
    bool release = false;
    std::vector<QString> asked;
    // The callback blocks while the test keeps the event loop running, so it runs off the main
    // thread, and two calls can overlap. The mutex guards both asked and release. The lambda
    // refers to locals of this test, so the held call has to be released before the test returns.
    d->probes.video = [&](engine::ExportSize size, int fps) {
        const QString key = ui::videoProbeKey(size, fps);
        std::unique_lock lock(m);
        asked.push_back(key);
        // The answer for 1× would refuse every codec, but it comes late.
        if (key == "160x90@30") {
            // Waiting gives up the lock, which lets the second probe enter and record its key
            // while this one is still held.
            wake.wait(lock, [&] { return release; });
            return engine::CodecSupport{};
        }
        return engine::CodecSupport{QString("avc"), QString("vp9")};
    };
    editor->commands().runCommand("export");
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(m);
        return asked.size() == 1;
    }));
    click(d, "2×");
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(m);
        return asked.size() == 2;
    }));
    // The first call is still blocked, so an answer present now can only be the one for 2×. Its
    // key confirms that: 160 × 90 doubled is 320 × 180.
    ASSERT_TRUE(waitUntil([&] { return d->probeState().video.has_value(); }));
    EXPECT_EQ(d->probeState().videoKey, "320x180@30");
    {
        std::lock_guard lock(m);
        release = true;
    }
    wake.notify_all();
    // The 1× answer (no codecs) arrives late and changes nothing.
    QTest::qWait(200);
    EXPECT_EQ(d->probeState().videoKey, "320x180@30");
    EXPECT_EQ(d->probeState().video->mp4, QString("avc"));
    EXPECT_TRUE(notes(d).isEmpty());
    EXPECT_TRUE(in<QPushButton>(d, "Export MP4")->isEnabled());
    d->reject();
}

TEST_F(ExportDialogTest, SeveralSizesSkipWhatTheEncoderRefuses) {
    start(design(3000));
    ExportDialog* d = dialog();
    // The story size can't be encoded here.
    d->probes.video = [](engine::ExportSize size, int fps) {
        // Story is 1080 × 1920, and the 0.5× scale chosen below makes it 540 × 960. The other
        // sizes are put to the real encoder.
        if (size.width == 540 && size.height == 960) return engine::CodecSupport{};
        return engine::probeVideoCodecs(size, fps);
    };
    openExport();
    click(d, "0.5×");
    click(d, "Export several sizes at once");
    ASSERT_TRUE(d->settings().severalSizes);
    EXPECT_NE(in(d, "Sizes to export"), nullptr);
    // Unticking these three leaves the current size, Square and Story. Story still counts towards
    // the 3 in the label although it can't be encoded, and it is left out only during the export.
    for (const char* size : {"Portrait", "Landscape", "Standard"}) click(d, size);
    EXPECT_EQ(d->settings().untickedSizes.size(), 3u);
    const QString label = "Export 3 sizes as MP4";
    ASSERT_TRUE(waitUntil([&] { return in<QPushButton>(d, label) && in<QPushButton>(d, label)->isEnabled(); }));

    bool ended = false;
    QObject::connect(d, &ExportDialog::exportEnded, d, [&ended] { ended = true; });
    int lines = 0;
    QString seen;
    click(d, label);
    // This condition also does the checking, because the state it looks for passes quickly. It
    // stops at the second size, index 1, once two frames are done. If the export ends before that
    // is seen, the wait still returns, but lines stays 0 and the check after it fails.
    ASSERT_TRUE(waitUntil([&] {
        if (ended) return true;
        if (d->status().batch && d->status().batch->index == 1 && d->status().batch->frame >= 2) {
            seen = in<QLabel>(d, "Export progress text")->text();
            // The bar gives each size 1000 steps whatever its frame count, so three sizes make
            // 3000 and a value above 1000 means that the first size is finished.
            EXPECT_EQ(in<QProgressBar>(d, "Export progress")->maximum(), 3000);
            EXPECT_GT(in<QProgressBar>(d, "Export progress")->value(), 1000);
            ++lines;
            return true;
        }
        return false;
    }));
    EXPECT_EQ(lines, 1);
    {
        EXPECT_TRUE(seen.startsWith("Size 2 of 3 (Square) · rendering frame ")) << seen.toStdString();
        // 3000 ms at 30 frames a second makes 90 frames for each size.
        EXPECT_TRUE(seen.endsWith(" of 90…")) << seen.toStdString();
        test_support::saveScreenshot(d, "export-dialog-several-sizes-exporting");
    }
    ASSERT_TRUE(waitUntil([&] { return ended; }, 120000));
    const ui::ToastEntry* toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "2 sizes are ready");
    // The two sizes that worked are still delivered, and the one left out is named with its full
    // size, while the reason gives the scaled size that was really tried.
    EXPECT_EQ(toast->description, QString("Skipped: Story (1080×1920) (MP4 can't be encoded at 540 × 960 here.)"));
    EXPECT_TRUE(QFile::exists(out.filePath("Promo – all sizes.zip"))) << files().join(", ").toStdString();
}

TEST_F(ExportDialogTest, VersionsFromASpreadsheet) {
    ProjectPtr p = createProject([&](Project& pr) {
        pr.name = "Cards";
        pr.canvas.width = 120;
        pr.canvas.height = 120;
        pr.frames = {createFrame([&](Frame& f) {
            f.durationMs = 1000;
            Layer title = createTextLayer(pr.canvas);
            // The project sets the placeholder in the layer's name, and the panel offers a column
            // choice for its field, title.
            title.name = "{{title}}";
            f.layers = {freeze(title)};
        })};
    });
    start(p);
    const QString csv = out.filePath("names.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("title\nAnna\nBen\nCleo\n");
    }
    ExportDialog* d = openExport();
    // Stands in for the file picker, so clicking the Spreadsheet file button returns the path
    // written above without opening a system dialog.
    d->spreadsheetPanel()->pickSpreadsheet = [csv]() -> std::optional<QString> { return csv; };
    chooseFormat(d, "png");
    // Versions and several sizes each turn the other off.
    click(d, "Export several sizes at once");
    ASSERT_NE(in(d, "Sizes to export"), nullptr);
    click(d, "Make a version for each row of a spreadsheet");
    EXPECT_TRUE(d->settings().versions);
    EXPECT_FALSE(d->settings().severalSizes);
    EXPECT_EQ(in(d, "Sizes to export"), nullptr);
    EXPECT_FALSE(in<QCheckBox>(d, "Export several sizes at once")->isChecked());
    // Versions are switched on but no rows have been read yet, so the count is 0 and there is
    // nothing to export. The file's three rows below its heading turn this into 3.
    EXPECT_FALSE(in<QPushButton>(d, "Export 0 versions as PNG")->isEnabled());
    click(d, "Spreadsheet file");
    ASSERT_NE(in<QPushButton>(d, "Export 3 versions as PNG"), nullptr);
    test_support::saveScreenshot(d, "export-dialog-versions");
    // Choosing a column with the keyboard keeps the keyboard on that control.
    auto* column = in<ui::Select>(d, "Column for title");
    ASSERT_NE(column, nullptr);
    column->setFocus();
    QTest::keyClick(column, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The control is looked up again by name after the key press, since a choice can rebuild the
    // panel and leave the old pointer stale. Comparing the focused widget with the new lookup
    // shows that the focus is on the control now in use and not on one of its predecessors.
    ASSERT_NE(in<ui::Select>(d, "Column for title"), nullptr);
    EXPECT_EQ(in<ui::Select>(d, "Column for title")->value(), "-1");
    ASSERT_NE(d->focusWidget(), nullptr);
    EXPECT_EQ(d->focusWidget()->accessibleName(), "Column for title");
    EXPECT_EQ(d->focusWidget(), in<ui::Select>(d, "Column for title"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Down);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(in<ui::Select>(d, "Column for title")->value(), "0");
    // The rows were taken in when the file was picked, so the export has to work without the file.
    QFile::remove(csv);
    bool ended = false;
    auto connection = QObject::connect(d, &ExportDialog::exportEnded, d, [&ended] { ended = true; });
    // From the start, before the export first reports, the line names the version being made.
    auto* exportButton = in<QPushButton>(d, "Export 3 versions as PNG");
    // Clicks directly instead of through click, which would handle two rounds of events and might
    // let the first progress report in. The text read below is therefore the one set when the
    // export began.
    QTest::mouseClick(exportButton, Qt::LeftButton, {}, exportButton->rect().center());
    ASSERT_TRUE(d->exporting());
    auto* line = in<QLabel>(d, "Export progress text");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().startsWith("Version 1 of 3 (Cards 1) · rendering frame ")) << line->text().toStdString();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    QObject::disconnect(connection);
    const ui::ToastEntry* toast = lastToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title, "3 versions are ready");
    const QString zip = out.filePath("Cards – versions.zip");
    ASSERT_TRUE(QFile::exists(zip)) << files().join(", ").toStdString();
    EXPECT_EQ(toast->description, ui::fileToastDescription("Cards – versions.zip", QFileInfo(zip).size()));
}

TEST_F(ExportDialogTest, LottieShowsWhatCarriesOver) {
    ProjectPtr p = createProject([&](Project& pr) {
        pr.name = "Logo";
        pr.canvas.width = 100;
        pr.canvas.height = 100;
        pr.frames = {createFrame([&](Frame& f) {
            f.durationMs = 1000;
            Layer line = createLineLayer(pr.canvas, "arrow");
            line.name = "Pointer";
            f.layers = {freeze(line)};
        })};
    });
    start(p);
    ExportDialog* d = openExport();
    chooseFormat(d, "lottie");
    QWidget* list = in(d, "What carries over");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (QLabel* l : list->findChildren<QLabel*>())
        if (!l->accessibleName().isEmpty()) shown.push_back(l->accessibleName());
    QStringList expected;
    for (const engine::LottieReportItem& item : engine::lottieCompatibilityReport(*p))
        expected.push_back(ui::lottieLevelLabel(item.level) + ": " + item.detail);
    // Without this, an empty report and an empty list would agree and the comparison would prove
    // nothing.
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(shown, expected);
    EXPECT_NE(in<QPushButton>(d, "Export Lottie"), nullptr);
    EXPECT_EQ(in(d, "Export several sizes at once"), nullptr);
    test_support::saveScreenshot(d, "export-dialog-lottie");
    d->reject();
}

TEST_F(ExportDialogTest, ScreenshotsOfTheFormats) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    ProjectPtr p = design(25000, 1080, 1080);
    // The project is constant once made, so a copy is given an audio clip inside a lambda that is
    // called on the spot, and the result replaces the first one.
    p = std::make_shared<const Project>([&] {
        Project copy = *p;
        copy.audioClips.push_back(AudioClip{});
        return copy;
    }());
    start(p);
    for (const QString theme : {"light", "dark"}) {
        editor->theme().setTheme(theme);
        ExportDialog* d = openExport();
        test_support::saveScreenshot(d, "export-dialog-mp4-" + theme);
        chooseFormat(d, "gif");
        click(d, "20 fps");
        test_support::saveScreenshot(d, "export-dialog-gif-" + theme);
        chooseFormat(d, "sequence");
        test_support::saveScreenshot(d, "export-dialog-sequence-" + theme);
        chooseFormat(d, "png");
        test_support::saveScreenshot(d, "export-dialog-png-" + theme);
        // The chosen format is kept when the dialog is opened again, so it is set back for the
        // second theme to begin with the MP4 picture too.
        chooseFormat(d, "mp4");
        d->reject();
        editor->commands().runCommand("resize-copy");
        QCoreApplication::processEvents();
        test_support::saveScreenshot(resizeDialog(), "resize-copy-dialog-" + theme);
        auto* size = in<ui::Select>(resizeDialog(), "Copy size");
        size->showPopup();
        QCoreApplication::processEvents();
        // The open list is a window of its own, so it is passed along in addition to the dialog to
        // appear in the picture.
        test_support::saveScreenshot(resizeDialog(), "resize-copy-sizes-" + theme, {size->view()->window()});
        size->hidePopup();
        resizeDialog()->reject();
    }
}

TEST_F(ExportDialogTest, StillsAtTheDesignOrThePlayheadAndAllFrames) {
    // The box fades in over the first frame: absent at its start, whole in the design.
    ProjectPtr p = createProject([&](Project& pr) {
        pr.name = "Promo";
        pr.canvas.width = 160;
        pr.canvas.height = 90;
        pr.frames.clear();
        for (int i = 0; i < 2; ++i)
            pr.frames.push_back(createFrame([&](Frame& f) {
                f.durationMs = 1000;
                Layer rect = createRectLayer(pr.canvas);
                rect.animations = {test_support::animationBlock("fade", "opacity", AnimationValue::absolute(0),
                                                                AnimationValue::absolute(1), 0, 1000)};
                f.layers = {freeze(rect)};
            }));
    });
    start(p);
    editor->playback().seek(0);
    struct Case {
        const char* moment;
        bool white;
    };
    // At time 0 the opacity is 0, so the playhead's picture shows the white canvas in the middle.
    // The design ignores the animation and shows the box there. The pixel at 80, 45 is the centre
    // of 160 × 90.
    for (const Case& c : std::vector<Case>{{"Design", false}, {"At playhead", true}}) {
        SCOPED_TRACE(c.moment);
        ExportDialog* d = openExport();
        chooseFormat(d, "png");
        click(d, c.moment);
        exportAndWait(d);
        const QString path = out.filePath("Promo – Frame 1.png");
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << files().join(", ").toStdString();
        EXPECT_EQ(image.size(), QSize(160, 90));
        EXPECT_EQ(image.pixelColor(80, 45) == QColor(Qt::white), c.white) << image.pixelColor(80, 45).name().toStdString();
        // Both cases write the same name, so the first picture must go before the second is
        // exported, or the second would be stored under another name.
        QFile::remove(path);
    }
    ExportDialog* d = openExport();
    // No format is chosen here: the dialog still has PNG from the cases above, and both frames go
    // into one ZIP named after the project.
    click(d, "All frames");
    EXPECT_TRUE(d->settings().allFrames);
    bool note = false;
    for (QLabel* l : d->findChildren<QLabel*>()) note |= l->isVisibleTo(d) && l->text() == "All frames are saved together as a ZIP file.";
    EXPECT_TRUE(note);
    exportAndWait(d);
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->title, "Your image is ready");
    EXPECT_TRUE(QFile::exists(out.filePath("Promo.zip"))) << files().join(", ").toStdString();
    // Exports change nothing in the project.
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(ExportDialogTest, ResizeACopy) {
    start(design(1000, 1080, 1080));
    // Kept so that the end of the test can compare pointers: the editor must still hold this very
    // project, not an equal one.
    const ProjectPtr before = editor->project().project();
    editor->commands().runCommand("resize-copy");
    QCoreApplication::processEvents();
    ResizeCopyDialog* d = resizeDialog();
    ASSERT_TRUE(d->isVisible());
    auto* summary = in<QLabel>(d, "Copy summary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), "1080 × 1080 → 1080 × 1920");
    auto* size = in<ui::Select>(d, "Copy size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value(), "story");
    EXPECT_EQ(size->valueLabel()->text(), "Story · 1080 × 1920");
    EXPECT_EQ(in(d, "Copy width"), nullptr);

    // Custom: typed sides are limited and rounded.
    size->setFocus();
    // The limit on key presses ends the loop if the custom entry can't be reached, and the
    // assertion below then reports it.
    for (int i = 0; i < 20 && size->value() != ui::kCustomCopySize; ++i) QTest::keyClick(size, Qt::Key_Down);
    ASSERT_EQ(size->value(), ui::kCustomCopySize);
    QCoreApplication::processEvents();
    auto* width = in<QLineEdit>(d, "Copy width");
    ASSERT_NE(width, nullptr);
    width->selectAll();
    QTest::keyClicks(width, "5000");
    QTest::keyClick(width, Qt::Key_Return);
    // The width is held to 4096 while the height keeps the 1920 of the Story size chosen before.
    // Below, 1012.6 is rounded to 1013.
    EXPECT_EQ(summary->text(), "1080 × 1080 → 4096 × 1920");
    EXPECT_EQ(width->text(), "4096");
    // The closed select names the typed size.
    EXPECT_EQ(size->valueLabel()->text(), "Custom · 4096 × 1920");
    auto* height = in<QLineEdit>(d, "Copy height");
    height->selectAll();
    QTest::keyClicks(height, "1012.6");
    QTest::keyClick(height, Qt::Key_Return);
    EXPECT_EQ(summary->text(), "1080 × 1080 → 4096 × 1013");
    EXPECT_EQ(height->text(), "1013");
    EXPECT_EQ(size->valueLabel()->text(), "Custom · 4096 × 1013");
    test_support::saveScreenshot(d, "resize-copy-dialog-custom");

    // A failure is told in a toast and the dialog stays.
    writeFailure = QString("Couldn't write the file: Permission denied");
    bool ended = false;
    // One connection serves the saves that follow in this test, so ended has to be set back to
    // false before each of them. Otherwise the next wait would return at once on the earlier
    // result.
    QObject::connect(d, &ResizeCopyDialog::saveEnded, d, [&ended] { ended = true; });
    click(d, "Save copy…");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->title, "Couldn't make a copy");
    EXPECT_EQ(lastToast()->description, QString("Couldn't write the file: Permission denied"));
    EXPECT_TRUE(d->isVisible());

    // While the copy is written the dialog says so and can't be closed.
    writeFailure.reset();
    std::mutex gate;
    std::condition_variable opened;
    bool writing = false, release = false;
    // Holds the writing thread inside the write call, so the main thread can look at the dialog
    // while the copy is being made. The gate guards writing and release, which both threads use.
    beforeWrite = [&] {
        std::unique_lock lock(gate);
        writing = true;
        opened.wait(lock, [&] { return release; });
    };
    ended = false;
    click(d, "Save copy…");
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(gate);
        return writing;
    }));
    auto* making = in<QPushButton>(d, "Making copy…");
    ASSERT_NE(making, nullptr);
    EXPECT_FALSE(making->isEnabled());
    EXPECT_FALSE(in<QPushButton>(d, "Cancel")->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
    d->close();
    d->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    {
        // The flag is changed under the lock and the thread is woken afterwards, so the waiting
        // side can't miss it between its check and its sleep.
        std::lock_guard lock(gate);
        release = true;
    }
    opened.notify_all();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // Cleared only once the save has ended, since the writing thread calls it. It refers to locals
    // of this test and isn't wanted for the later saves.
    beforeWrite = nullptr;
    EXPECT_EQ(lastToast()->title, "Your copy is ready");
    EXPECT_EQ(lastToast()->description, QString("Promo (4096×1013).tovmo"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(QFile::exists(out.filePath("Promo (4096×1013).tovmo"))) << files().join(", ").toStdString();
    // The copy goes to its own file and leaves the open project alone, so there is nothing to undo
    // either.
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_FALSE(editor->project().canUndo());

    // A second copy of the same size gets a free name, and the toast names it.
    editor->commands().runCommand("resize-copy");
    QCoreApplication::processEvents();
    ended = false;
    // No size is chosen after reopening, so the dialog still has the custom size from before and
    // the two copies would share a name.
    click(d, "Save copy…");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    const QStringList copies = files();
    // The earlier failed save wrote nothing, so only the first copy and this one are in the
    // folder.
    ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    const QString second = copies[0] == "Promo (4096×1013).tovmo" ? copies[1] : copies[0];
    EXPECT_TRUE(second.endsWith(".tovmo")) << second.toStdString();
    EXPECT_EQ(lastToast()->title, "Your copy is ready");
    EXPECT_EQ(lastToast()->description, second);

    // Without the export folder a dismissed save dialog says nothing.
    editor->preferences().update({{"exportFolder", model::Json()}});
    const size_t toasts = editor->toasts().toasts().size();
    editor->commands().runCommand("resize-copy");
    QCoreApplication::processEvents();
    ended = false;
    click(d, "Save copy…");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(editor->toasts().toasts().size(), toasts);
    // An answered one writes where the person said, and the toast names that file.
    dialogs->saveAnswers.push_back(out.filePath("Taller"));
    ended = false;
    click(d, "Save copy…");
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(QFile::exists(out.filePath("Taller.tovmo"))) << files().join(", ").toStdString();
    EXPECT_EQ(lastToast()->description, QString("Taller.tovmo"));
    // With no copy being written, Escape closes the dialog, unlike during the held write above.
    editor->commands().runCommand("resize-copy");
    QCoreApplication::processEvents();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
}

}  // namespace
