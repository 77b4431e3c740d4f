/*
 * Checks the wording of the caption import and drives its dialog from end to end, with mouse,
 * keyboard and files on disk. The first tests call the text functions alone; the others share a
 * fixture that opens the dialog over a project of 4000 ms and answers its request for a file with
 * nextFile. A test writes a file, presses the choose button and waits for fileRead, then may press
 * the add button and wait for addFinished. Results are read from labels, toasts, options and the
 * project.
 */
#include "features/timeline/captions_dialog.h"
#include "features/timeline/captions_texts.h"

#include "document/factories.h"
#include "shell/dialogs.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/primitives.h"
#include "support/screenshots.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>

using namespace tovasco;
using engine::CaptionImportResult;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// Builds cues that sit end to end: cue i runs from startMs + i * stepMs to the start of cue i + 1.
// srtOf(2, 500, 4000) gives 4000 to 4500 and 4500 to 5000. The tests take their expected end times
// and late counts from this.
QString srtOf(int count, double stepMs, double startMs = 0) {
    auto time = [](double ms) {
        const int t = static_cast<int>(ms);
        return QString("%1:%2:%3,%4")
            .arg(t / 3600000, 2, 10, QChar('0'))
            .arg(t / 60000 % 60, 2, 10, QChar('0'))
            .arg(t / 1000 % 60, 2, 10, QChar('0'))
            .arg(t % 1000, 3, 10, QChar('0'));
    };
    QString text;
    // The first arg() fills both %1 places at once, the number line and the text. Each later arg()
    // takes the lowest place left, so the start goes to %2 and the end to %3.
    for (int i = 0; i < count; ++i)
        text += QString("%1\n%2 --> %3\nCaption number %1\n\n")
                    .arg(i + 1)
                    .arg(time(startMs + i * stepMs))
                    .arg(time(startMs + (i + 1) * stepMs));
    return text;
}

}  // namespace

TEST(CaptionsTexts, FileSummaryNotesAndButton) {
    engine::CaptionParseResult one{{{0, 2250, "a"}}, 0, "srt"};
    // The second cue ends at 8500 and the third at 8000, so the summary has to take the latest end
    // and not the end of the last cue.
    engine::CaptionParseResult some{{{0, 1000, "a"}, {500, 8500, "b"}, {7000, 8000, "c"}}, 2, "vtt"};
    // 2250 ms lies halfway between 2.2 and 2.3 and is expected to round up.
    EXPECT_EQ(s(ui::captionFileSummary(one)), "1 caption · up to 2.3s");
    EXPECT_EQ(s(ui::captionFileSummary(some)), "3 captions · up to 8.5s · 2 unreadable");
    EXPECT_EQ(s(ui::captionsLateNote(1, 3000)), "1 caption starts after the video ends (3.0s) and won't be added.");
    EXPECT_EQ(s(ui::captionsLateNote(4, 12500)), "4 captions start after the video ends (12.5s) and won't be added.");
    EXPECT_EQ(s(ui::captionsLimitNote()), "Only the first 500 captions will be added.");
    // No count stands for no file chosen yet. The adding state wins over the count, and 620 is
    // held to the limit of 500.
    const std::tuple<std::optional<int>, bool, const char*> buttons[] = {
        {std::nullopt, false, "Add captions"}, {1, false, "Add 1 caption"},   {32, false, "Add 32 captions"},
        {620, false, "Add 500 captions"},      {32, true, "Adding…"},        {std::nullopt, true, "Adding…"},
    };
    for (const auto& [count, adding, text] : buttons) EXPECT_EQ(s(ui::addCaptionsButtonText(count, adding)), text);
}

TEST(CaptionsTexts, ImportToasts) {
    struct Case {
        CaptionImportResult result;
        bool error;
        const char* title;
        const char* description;
    };
    // The numbers are, in order, captions placed, frames reached, cues outside the video and cues
    // over the limit. Once something was skipped, the description gives the reasons instead of the
    // group and its frames; {4, 2, 2, 9} joins both reasons with a comma.
    const Case cases[] = {
        {{0, 0, 3, 0}, true, "No captions were added",
         "Every caption starts after the end of the video. Make the frames longer first."},
        {{1, 1, 0, 0}, false, "Added 1 caption", "In a \"Captions\" group on 1 frame."},
        {{7, 3, 0, 0}, false, "Added 7 captions", "In a \"Captions\" group on 3 frames."},
        {{500, 1, 0, 120}, false, "Added 500 captions", "Skipped: 120 were over the 500 limit."},
        {{4, 2, 1, 0}, false, "Added 4 captions", "Skipped: 1 started after the video ends."},
        {{4, 2, 2, 9}, false, "Added 4 captions",
         "Skipped: 2 started after the video ends, 9 were over the 500 limit."},
    };
    for (const Case& c : cases) {
        const ui::CaptionsToast toast = ui::captionsImportToast(c.result);
        EXPECT_EQ(toast.error, c.error) << c.title;
        EXPECT_EQ(s(toast.title), c.title);
        EXPECT_EQ(s(toast.description), c.description);
    }
}

class CaptionsDialogTest : public test::EditorFixture {
protected:
    // The project goes in before the dialog is built and opened. The tests rest on its length of
    // 4000 ms for late cues and on the frame boundary at 2000 ms for the number of pieces.
    void SetUp() override {
        EditorFixture::SetUp();
        make();
        // Two frames of 2 s each.
        editor->project().reset(model::createProject([](model::Project& p) {
            p.canvas.width = 1080;
            p.canvas.height = 1920;
            p.frames = {model::createFrame([](model::Frame& f) { f.durationMs = 2000; }),
                        model::createFrame([](model::Frame& f) { f.durationMs = 2000; })};
        }));
        dialog = new ui::ImportCaptionsDialog(editor->project(), editor->toasts(), window.get());
        // Lets a test choose a file without a picker on screen. nextFile is read when the dialog
        // asks for it and not now, so it has to be set before the button is pressed.
        dialog->pickFile = [this]() -> std::optional<QString> { return nextFile; };
        dialog->dialog()->setOpen(true);
        QCoreApplication::processEvents();
    }
    // The dialog was given the editor's project, its toasts and the window, so it goes before the
    // base class tears down.
    void TearDown() override {
        delete dialog;
        EditorFixture::TearDown();
    }
    // Returns the path of the written file. Some bytes may still be buffered at the return
    // statement, but f flushes and closes as it goes out of scope, before the caller can use the
    // path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    template <typename T = QWidget>
    T* inDialog(const QString& name) {
        return find<T>(name, dialog);
    }
    // ASSERT_TRUE leaves just this function when the widget is null: the test is marked as failed
    // but carries on with its next line.
    void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Goes through the dialog's own button, called "Choose file" before a file is held and
    // "Change" afterwards, and returns when the reading is over. Tests that look at the reading
    // itself call chooseFile() directly.
    void choose(const QString& name, const QByteArray& bytes) {
        nextFile = writeFile(name, bytes);
        QPushButton* button = inDialog<QPushButton>("Choose file");
        if (!button) button = inDialog<QPushButton>("Change");
        // The spy has to exist before the click. fileRead may come while the click is handled, and
        // wait() sees just the signals that come after it starts, so the count is checked first.
        // Without that, a quick read would wait 10 s and fail.
        QSignalSpy read(dialog, &ui::ImportCaptionsDialog::fileRead);
        click(button);
        ASSERT_TRUE(read.count() > 0 || read.wait(10000));
        QCoreApplication::processEvents();
    }
    void addAndWait() {
        QSignalSpy finished(dialog, &ui::ImportCaptionsDialog::addFinished);
        click(inDialog(addButtonName()));
        ASSERT_TRUE(finished.count() > 0 || finished.wait(5000));
        QCoreApplication::processEvents();
    }
    // The button's name changes with the file, as in "Add 2 captions", so it is found by how its
    // text begins. The space after "Add" keeps "Adding…" out.
    QString addButtonName() {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().startsWith("Add ") && b->isVisible()) return b->accessibleName();
        return "Add captions";
    }
    // The text must match in full and the label must be visible. Labels in a closed dialog are
    // not, so there this returns false even if the text is still set.
    bool labelShown(const QString& text) {
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == text) return true;
        return false;
    }
    // Null when there is no toast yet. The pointer leads into the toast list, so ask again after
    // each import instead of keeping it.
    const ui::ToastEntry* lastToast() {
        const auto& toasts = editor->toasts().toasts();
        return toasts.empty() ? nullptr : &toasts.back();
    }
    ui::ImportCaptionsDialog* dialog = nullptr;
    std::optional<QString> nextFile;
};

TEST_F(CaptionsDialogTest, WithoutAFileNothingCanBeAdded) {
    EXPECT_TRUE(labelShown("Import captions"));
    EXPECT_TRUE(labelShown(
        "Each caption becomes a text layer that shows at its time. You can restyle or edit them afterwards."));
    EXPECT_TRUE(labelShown("Choose an SRT or VTT file"));
    auto* add = inDialog<QPushButton>("Add captions");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(inDialog("Caption file"));
    EXPECT_EQ(dialog->options().style, "bar");
    EXPECT_EQ(dialog->options().position, "bottom");
    EXPECT_EQ(dialog->options().maxCharsPerLine, 32);
    EXPECT_TRUE(dialog->options().replaceExisting);
    // The number field and the slider share the name "Chars"; the type given to inDialog picks
    // between them.
    EXPECT_EQ(s(inDialog<ui::NumberField>("Chars")->text()), "32");
    test_support::saveScreenshot(dialog, "captions-dialog-empty");
}

TEST_F(CaptionsDialogTest, AChosenFileShowsItsCuesAndUnreadableBlocks) {
    // Three blocks: a cue from 500 to 1000, one without a timing, and a cue from 2000 to 3500. The
    // middle one counts as unreadable and the last end gives 3.5s. Both cues carry the number 1,
    // and both still count.
    choose("talk.srt", ("1\n00:00:00,500 --> 00:00:01,000\nHello\n\nbroken block\n\n" + srtOf(1, 1500, 2000)).toUtf8());
    ASSERT_TRUE(dialog->chosenFile());
    EXPECT_TRUE(labelShown("talk.srt"));
    EXPECT_TRUE(labelShown("2 captions · up to 3.5s · 1 unreadable"));
    EXPECT_TRUE(inDialog("Change"));
    auto* add = inDialog<QPushButton>("Add 2 captions");
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    // The second cue starts at 2 s, inside; nothing is late.
    EXPECT_FALSE(labelShown(ui::captionsLateNote(1, 4000)));

    // While a file is read, neither choosing again nor adding is offered.
    QSignalSpy read(dialog, &ui::ImportCaptionsDialog::fileRead);
    // choose() would wait for the reading to end. No events may run between this call and the next
    // three checks, or the reading could finish and enable the buttons again.
    dialog->chooseFile(writeFile("one.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOnly one"));
    EXPECT_TRUE(dialog->readingFile());
    EXPECT_FALSE(inDialog<QPushButton>("Change")->isEnabled());
    EXPECT_FALSE(inDialog<QPushButton>("Add 2 captions")->isEnabled());
    ASSERT_TRUE(read.wait(10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(labelShown("one.vtt"));
    EXPECT_TRUE(inDialog("Add 1 caption"));
    EXPECT_TRUE(inDialog<QPushButton>("Add 1 caption")->isEnabled());
}

TEST_F(CaptionsDialogTest, RefusedFilesToastAndKeepTheChoice) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* title;
        const char* description;
    };
    // One file is a byte over the size limit, one has blocks without timings and one holds just a
    // note. The last two end in the same toast, which begins with the file's name.
    const Case cases[] = {
        {"huge.srt", QByteArray(engine::maxCaptionFileBytes + 1, 'a'), "That file is too large to be captions",
         "Subtitle files are usually well under 5 MB."},
        {"empty.srt", "no timings here\n\nat all", "No captions found",
         "empty.srt has no timed captions. Choose an SRT or VTT file."},
        {"nothing.vtt", "WEBVTT\n\nNOTE only a note", "No captions found",
         "nothing.vtt has no timed captions. Choose an SRT or VTT file."},
    };
    // A good file comes first, so that each refusal has a choice to keep and choose() finds
    // "Change" in the loop.
    choose("kept.srt", srtOf(2, 500).toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.name, c.bytes);
        const ui::ToastEntry* toast = lastToast();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->kind, ui::ToastKind::Error);
        EXPECT_EQ(s(toast->title), c.title);
        EXPECT_EQ(s(toast->description.value_or("")), c.description);
        ASSERT_TRUE(dialog->chosenFile());
        EXPECT_EQ(dialog->chosenFile()->name, "kept.srt");
    }
    // Exactly 5 MB is still read.
    choose("limit.srt", (srtOf(1, 500) + QString(engine::maxCaptionFileBytes - srtOf(1, 500).size(), ' ')).toUtf8());
    // The text chosen above is ASCII, so characters and bytes are the same number and the spaces
    // fill it to the limit exactly.
    EXPECT_EQ(dialog->chosenFile()->name, "limit.srt");
}

TEST_F(CaptionsDialogTest, OptionsFollowTheControls) {
    click(inDialog("Outlined"));
    click(inDialog("Top"));
    click(inDialog("Top"));  // pressing the chosen one keeps it
    auto* field = inDialog<ui::NumberField>("Chars");
    ASSERT_TRUE(field);
    field->setFocus();
    // With the old value selected, the typed digits replace 32 instead of joining it. Return then
    // commits them.
    field->selectAll();
    QTest::keyClicks(field, "20");
    QTest::keyClick(field, Qt::Key_Return);
    click(inDialog<QCheckBox>("Replace captions from an earlier import"));
    const engine::CaptionOptions o = dialog->options();
    EXPECT_EQ(o.style, "outline");
    EXPECT_EQ(o.position, "top");
    EXPECT_EQ(o.maxCharsPerLine, 20);
    EXPECT_FALSE(o.replaceExisting);
    EXPECT_EQ(inDialog<ui::Slider>("Chars")->values(), QList<double>{20});
    // Out of range typing is held to 12 … 60.
    field->selectAll();
    QTest::keyClicks(field, "99");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(dialog->options().maxCharsPerLine, 60);
    // The slider moves the field.
    QTest::keyClick(inDialog<ui::Slider>("Chars")->thumbs().front(), Qt::Key_Left);
    EXPECT_EQ(dialog->options().maxCharsPerLine, 59);
    EXPECT_EQ(s(field->text()), "59");
}

TEST_F(CaptionsDialogTest, AddingPlacesCaptionsAsOneStepAndCloses) {
    // A cue across the two frames and one inside the second: three pieces on two frames.
    choose("talk.srt", "1\n00:00:01,500 --> 00:00:03,500\nAcross\n\n2\n00:00:03,600 --> 00:00:03,900\nSecond\n");
    const auto before = editor->project().project();
    addAndWait();
    const ui::ToastEntry* toast = lastToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind, ui::ToastKind::Success);
    // The toast counts pieces and not cues. 1500 to 3500 is cut at 2000 into one piece per frame,
    // and 3600 to 3900 adds the third.
    EXPECT_EQ(s(toast->title), "Added 3 captions");
    EXPECT_EQ(s(toast->description.value_or("")), "In a \"Captions\" group on 2 frames.");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->chosenFile());
    // This refers into the project the store holds now. undo() puts another in its place, so the
    // checks on frames come before it.
    const auto& frames = editor->project().project()->frames;
    EXPECT_EQ(frames[0]->layers.back()->name, "Captions");
    EXPECT_EQ(frames[1]->layers.back()->children.size(), 2u);
    editor->project().undo();
    EXPECT_EQ(editor->project().project(), before);
}

TEST_F(CaptionsDialogTest, LateCuesAreNotedAndNothingPlacedKeepsTheDialogOpen) {
    // A first import that lands, so there are captions to keep.
    choose("first.srt", srtOf(1, 1000).toUtf8());
    addAndWait();
    const auto withCaptions = editor->project().project();
    // The successful import closed the dialog, so it must be opened again before the next file.
    dialog->dialog()->setOpen(true);
    QCoreApplication::processEvents();

    // The cues start at 4000 and 4500. The video ends at 4000, and a cue that starts exactly there
    // already counts as late.
    choose("late.srt", srtOf(2, 500, 4000).toUtf8());
    EXPECT_TRUE(labelShown("2 captions start after the video ends (4.0s) and won't be added."));
    addAndWait();
    const ui::ToastEntry* toast = lastToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind, ui::ToastKind::Error);
    EXPECT_EQ(s(toast->title), "No captions were added");
    EXPECT_EQ(s(toast->description.value_or("")),
              "Every caption starts after the end of the video. Make the frames longer first.");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->chosenFile());
    // Replacing is on by default, yet an import that places nothing must not remove the earlier
    // group.
    EXPECT_EQ(editor->project().project(), withCaptions) << "earlier captions stay";
}

TEST_F(CaptionsDialogTest, OverFiveHundredCues) {
    choose("long.srt", srtOf(620, 5).toUtf8());  // none crosses the frames' boundary at 2 s
    // The summary covers the whole file, over the limit or not: 620 * 5 is 3100 ms.
    EXPECT_TRUE(labelShown("620 captions · up to 3.1s"));
    EXPECT_TRUE(labelShown("Only the first 500 captions will be added."));
    EXPECT_TRUE(inDialog("Add 500 captions"));
    test_support::saveScreenshot(window.get(), "captions-dialog-chosen-dark", {dialog});
    ui::applyTheme("light");
    QCoreApplication::processEvents();
    test_support::saveScreenshot(window.get(), "captions-dialog-chosen-light", {dialog});
    // Puts the theme back, so that the light one does not stay on for the rest of the run.
    ui::applyTheme("dark");
    addAndWait();
    const ui::ToastEntry* toast = lastToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(s(toast->title), "Added 500 captions");
    EXPECT_EQ(s(toast->description.value_or("")), "Skipped: 120 were over the 500 limit.");
}

TEST_F(CaptionsDialogTest, ClosingClearsTheFileAndChangesNothing) {
    const auto before = editor->project().project();
    choose("talk.srt", srtOf(3, 500).toUtf8());
    // Cancel here and Escape further down must do the same: forget the file and leave no undo
    // step.
    click(inDialog("Cancel"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->chosenFile());
    dialog->dialog()->setOpen(true);
    QCoreApplication::processEvents();
    choose("talk.srt", srtOf(3, 500).toUtf8());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->chosenFile());
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(CaptionsDialogTest, AFileStillBeingReadWhenTheDialogClosesIsLetGo) {
    // A long file, so that its reading is still under way when Cancel is pressed.
    const QString path = writeFile("long.srt", srtOf(30000, 5).toUtf8());
    QSignalSpy read(dialog, &ui::ImportCaptionsDialog::fileRead);
    // 30000 cues make less than 2 MB of text, so the file takes time to read but is not refused
    // for its size.
    dialog->chooseFile(path);
    // A plain mouseClick leaves out the event processing that click() does. Those events could
    // deliver the end of the reading, and the next check would then fail.
    QTest::mouseClick(inDialog("Cancel"), Qt::LeftButton);
    ASSERT_TRUE(dialog->readingFile()) << "the reading must outlast the dialog for this check";
    EXPECT_FALSE(dialog->isVisible());
    // fileRead still comes after the dialog has closed. The checks after reopening show that its
    // result was dropped and not kept for the next time.
    ASSERT_TRUE(read.wait(10000));
    QCoreApplication::processEvents();
    dialog->dialog()->setOpen(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->chosenFile());
    EXPECT_TRUE(labelShown("Choose an SRT or VTT file"));
    EXPECT_TRUE(inDialog("Choose file"));
    EXPECT_FALSE(inDialog<QPushButton>("Add captions")->isEnabled());
}

TEST_F(CaptionsDialogTest, WhileAddingTheDialogShowsItAndStaysOpen) {
    choose("talk.srt", srtOf(3, 500).toUtf8());
    QSignalSpy finished(dialog, &ui::ImportCaptionsDialog::addFinished);
    // click() is avoided here too, since processing events could finish the adding before its
    // state is looked at.
    QTest::mouseClick(inDialog("Add 3 captions"), Qt::LeftButton);
    auto* adding = inDialog<QPushButton>("Adding…");
    ASSERT_TRUE(adding);
    EXPECT_FALSE(adding->isEnabled());
    EXPECT_FALSE(inDialog<QPushButton>("Cancel")->isEnabled());
    EXPECT_FALSE(inDialog<QPushButton>("Change")->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "can't be closed while adding";
    EXPECT_TRUE(dialog->chosenFile());
    ASSERT_TRUE(finished.count() > 0 || finished.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(s(lastToast()->title), "Added 3 captions");
}
