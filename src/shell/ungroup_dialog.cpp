/*
 * Mirrors the ungroup prompt store in a dialog: sync opens or updates it while group ids are
 * waiting and takes it down when there are none. The buttons hand the answer to the model instead
 * of closing the dialog themselves, and the store's changed signal drives sync.
 */
#include "shell/ungroup_dialog.h"

#include "document/clipboard.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/dialog.h"

namespace tovasco::ui {

UngroupConfirmDialog::UngroupConfirmDialog(Editor& editor, QWidget* window)
    : QObject(window), editor_(editor), window_(window) {
    subscription_ = editor_.context().ungroupPrompt().changed.connect([this] { sync(); });
    // Picks up groups that were already waiting before the subscription began.
    sync();
}

UngroupConfirmDialog::~UngroupConfirmDialog() {
    // Ends the subscription first, so that no change can call sync while the dialog is being
    // deleted.
    subscription_.reset();
    if (dialog_) delete dialog_.data();
}

void UngroupConfirmDialog::sync() {
    model::UngroupPromptStore& prompt = editor_.context().ungroupPrompt();
    const size_t waiting = prompt.groupIds().size();
    if (waiting == 0) {
        if (dialog_) {
            AlertDialogContent* old = dialog_;
            // Forgetting and disconnecting the dialog before hiding it keeps its signals from
            // reaching the prompt again. deleteLater is needed because sync may be running inside
            // a click on one of its own buttons.
            dialog_ = nullptr;
            old->disconnect(this);
            old->hide();
            old->deleteLater();
        }
        return;
    }
    const model::UngroupPromptText text = model::ungroupPromptText(waiting);
    if (!dialog_) {
        auto* dialog = new AlertDialogContent(window_);
        // sync decides when the dialog is deleted, so closing must not do it.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        Button* keep = dialog->cancel(QStringLiteral("Keep group"));
        Button* ungroup = dialog->action(QStringLiteral("Ungroup"), ButtonVariant::Destructive);
        keep->setAccessibleName(keep->text());
        ungroup->setAccessibleName(ungroup->text());
        connect(keep, &QPushButton::clicked, this, [this] { model::keepGroup(editor_.context().ungroupPrompt()); });
        connect(ungroup, &QPushButton::clicked, this, [this] {
            model::confirmUngroup(editor_.project(), editor_.ui(), editor_.context().ungroupPrompt());
        });
        // Closing it any other way (Escape) lets the groups be.
        connect(dialog, &QDialog::rejected, this, [this] { editor_.context().ungroupPrompt().close(); });
        dialog_ = dialog;
    }
    // Set on each pass, since the number of waiting groups can change while the dialog is open; an
    // open one is updated in place.
    dialog_->setTitle(text.title);
    dialog_->setDescription(text.text);
    dialog_->setAccessibleName(text.title);
    if (!dialog_->isVisible()) dialog_->open();
}

}  // namespace tovasco::ui
