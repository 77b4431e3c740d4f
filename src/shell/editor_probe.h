#pragma once
// A test hook, on only when the environment variable TOVASCO_EDITOR_PROBE is
// set: the editor takes commands as lines on standard input and answers on
// standard output, so tests can edit, save and quit a real program.
//
// Commands: "state" (answers "editor name=<name> dirty=<0|1> prompt=<none|
// unsaved|recovery|file-name> started=<0|1> width=<canvas width>
// title=<title>", spaces as "_"), "rename <name>", "set-width <px>", "save",
// "answer <text>", "close".

#include <QObject>
#include "host/stdin_lines.h"
#include <memory>

namespace tovasco::ui {

class Editor;

class EditorProbe final : public QObject {
    Q_OBJECT
public:
    explicit EditorProbe(Editor& editor);

private:
    void command(const QByteArray& line);
    void say(const QByteArray& line);
    Editor& editor_;
    std::unique_ptr<host::StdinLines> input_;
};

}  // namespace tovasco::ui
