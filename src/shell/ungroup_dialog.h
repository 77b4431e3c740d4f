#pragma once
// The question before ungrouping groups that carry animations of their own:
// open while groups wait in the window's ungroup prompt.

#include "base/signal.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace tovasco::ui {

class AlertDialogContent;
class Editor;

class UngroupConfirmDialog final : public QObject {
    Q_OBJECT
public:
    UngroupConfirmDialog(Editor& editor, QWidget* window);
    ~UngroupConfirmDialog() override;
    // The dialog on show, or null.
    AlertDialogContent* current() const { return dialog_; }

private:
    void sync();
    Editor& editor_;
    QPointer<QWidget> window_;
    QPointer<AlertDialogContent> dialog_;
    base::Connection subscription_;
};

}  // namespace tovasco::ui
