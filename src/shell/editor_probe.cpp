/*
 * Drives an editor by text lines from standard input and answers on standard output. Each line is
 * queued to the event loop and then handled by command, which acts on the editor's stores and
 * reports through say.
 */
#include "shell/editor_probe.h"

#include "document/dirty.h"
#include "document/history.h"
#include "files/prompts.h"
#include "shell/editor.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace tovasco::ui {

EditorProbe::EditorProbe(Editor& editor) : QObject(&editor), editor_(editor) {
    input_ = std::make_unique<host::StdinLines>([this](const QByteArray& line) {
        // Each command runs from the event loop: some wait for a question.
        QTimer::singleShot(0, this, [this, line] { command(line); });
    });
}

void EditorProbe::say(const QByteArray& line) { host::sayLine(line); }

namespace {
// Fields in an answer are parted by spaces, so "My film" goes out as "My_film". An underscore
// already in the name looks the same to the reader.
QByteArray spaced(const QString& text) { return text.toUtf8().replace(' ', '_'); }

QByteArray promptName(const Editor& editor, const std::optional<engine::PendingPrompt>& p) {
    Q_UNUSED(editor);
    if (!p) return "none";
    switch (p->kind) {
        case engine::PendingPrompt::Kind::Unsaved: return "unsaved";
        case engine::PendingPrompt::Kind::Recovery: return "recovery";
        case engine::PendingPrompt::Kind::FileName: return "file-name";
    }
    return "none";
}
}  // namespace

// Words without an argument must match the whole line, while the others match a prefix that
// includes its space. An unknown line does nothing and gets no answer.
void EditorProbe::command(const QByteArray& line) {
    if (line == "state") {
        const auto& project = editor_.project().project();
        say("editor name=" + spaced(project->name) + " dirty=" + (editor_.isDirty() ? "1" : "0") +
            " prompt=" + promptName(editor_, editor_.prompts().pending()) +
            " started=" + (editor_.startup().ended() ? "1" : "0") + " width=" +
            QByteArray::number(project->canvas.width) + " title=" + spaced(editor_.windowTitle()));
    } else if (line.startsWith("rename ")) {
        // Seven is the length of "rename " with its space, so the rest of the line, inner spaces
        // included, becomes the name.
        const QString name = QString::fromUtf8(line.mid(7));
        editor_.project().apply([&](model::Project& p) { p.name = name; });
        say("editor renamed");
    } else if (line.startsWith("set-width ")) {
        const double width = line.mid(10).toDouble();
        editor_.project().apply([&](model::Project& p) { p.canvas.width = width; });
        say("editor width set");
    } else if (line == "save") {
        const bool saved = editor_.save();
        say(QByteArray("editor saved ") + (saved ? "1" : "0"));
    } else if (line.startsWith("answer ")) {
        editor_.prompts().answerPrompt(QString::fromUtf8(line.mid(7)));
        say("editor answered");
    } else if (line == "windows") {
        QByteArray out = "editor windows";
        // Lists visible windows as class:objectName; the part after the colon is empty for a
        // window without a name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) out += " " + QByteArray(w->metaObject()->className()) + ":" + w->objectName().toUtf8();
        say(out);
    } else if (line == "close") {
        // Answered before the call, since closing may end the program before another line could be
        // written.
        say("editor closing");
        editor_.closeWindow();
    }
}

}  // namespace tovasco::ui
