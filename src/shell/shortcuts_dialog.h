#pragma once
// "Keyboard shortcuts": every key of the registry's commands and the canvas,
// text and preview keys, in sections, with a search over labels and key texts.
// Bound to the dialog store's "shortcuts" flag.

#include "base/signal.h"
#include "shell/command_registry.h"
#include "shell/primitives/dialog.h"

#include <QPointer>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tovasco::ui {

class Editor;
class Input;
class ScrollArea;

// A key text drawn as a key cap.
class KeyCap final : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class KeyboardShortcutsDialog final : public DialogContent {
    Q_OBJECT
public:
    explicit KeyboardShortcutsDialog(Editor& editor, QWidget* parent = nullptr);
    ~KeyboardShortcutsDialog() override;

    Input* search() const { return search_; }
    // What the list shows now.
    const std::vector<ShortcutSection>& shownSections() const { return shown_; }
    // The sentence shown when nothing matches ("" while something does).
    QString emptyText() const;

private:
    void sync();
    // Builds the sections afresh (each time the dialog opens).
    void load();
    void showMatches();
    Editor& editor_;
    Input* search_;
    ScrollArea* area_;
    QWidget* list_ = nullptr;
    QPointer<QLabel> empty_;
    std::vector<ShortcutSection> sections_;
    std::vector<ShortcutSection> shown_;
    base::Connection subscription_;
};

}  // namespace tovasco::ui
