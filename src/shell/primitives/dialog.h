#pragma once
// Modal panels. DialogContent is the panel of a dialog (a modal QDialog) with
// a close button in its corner; AlertDialogContent is a confirmation with an
// action and a cancel button. While either is open, isModalOpen() is true.
// Both dim their parent window with an overlay while shown.

#include "shell/primitives/button.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace tovasco::ui {

class DialogTitle : public QLabel {
    Q_OBJECT
public:
    explicit DialogTitle(const QString& text = QString(), QWidget* parent = nullptr, const QString& slot = "dialog-title");
};

class DialogDescription : public QLabel {
    Q_OBJECT
public:
    explicit DialogDescription(const QString& text = QString(), QWidget* parent = nullptr,
                               const QString& slot = "dialog-description");
};

// Title and description, stacked.
class DialogHeader : public QWidget {
    Q_OBJECT
public:
    explicit DialogHeader(QWidget* parent = nullptr, const QString& slot = "dialog-header");
    QVBoxLayout* box() const { return box_; }

private:
    QVBoxLayout* box_;
};

// A row of buttons at the bottom right; `closeButton` adds an outlined "Close"
// button that closes the dialog it is in.
class DialogFooter : public QWidget {
    Q_OBJECT
public:
    explicit DialogFooter(QWidget* parent = nullptr, bool closeButton = false, const QString& slot = "dialog-footer");
    void addButton(QWidget* button);
    QHBoxLayout* row() const { return row_; }
    Button* closeButton() const { return close_; }

private:
    QHBoxLayout* row_;
    Button* close_ = nullptr;
};

// The dim layer over a parent window while a modal panel is open.
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    DialogOverlay(QWidget* window, const QString& slot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class DialogContent;

// The object that stands for a dialog itself ("dialog", "alert-dialog"):
// whether it is open, and each change of that.
class Dialog : public QObject {
    Q_OBJECT
public:
    Dialog(DialogContent* content, const QString& slot);
    bool isOpen() const;
    // Opens the content (modal, without blocking) or closes it as Escape does.
    void setOpen(bool open);
    DialogContent* content() const;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where a dialog's content is shown ("dialog-portal", "alert-dialog-portal"):
// over its parent window, which an overlay dims while the content is open.
class DialogPortal : public QObject {
    Q_OBJECT
public:
    DialogPortal(DialogContent* content, const QString& prefix);
    ~DialogPortal() override;
    DialogOverlay* overlay() const { return overlay_; }
    void removeOverlay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString prefix_;
    QPointer<DialogOverlay> overlay_;
};

class DialogContent : public QDialog {
    Q_OBJECT
public:
    explicit DialogContent(QWidget* parent = nullptr, bool showCloseButton = true);
    ~DialogContent() override;

    // The header with its title and description (made on first use).
    DialogHeader* header();
    DialogTitle* title();
    DialogDescription* description();
    void setTitle(const QString& text);
    void setDescription(const QString& text);
    // Where the dialog's own content goes, between header and footer.
    QVBoxLayout* body() const { return body_; }
    // The footer (made on first use; with the outlined "Close" button when asked then).
    DialogFooter* footer(bool closeButton = false);

    Button* closeButton() const { return close_; }
    Dialog* dialog() const { return root_; }
    DialogPortal* portal() const { return portal_; }

protected:
    DialogContent(QWidget* parent, bool showCloseButton, const QString& prefix);
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QString prefix_;
    QVBoxLayout* outer_;
    QVBoxLayout* body_;
    DialogHeader* header_ = nullptr;
    DialogTitle* title_ = nullptr;
    DialogDescription* description_ = nullptr;
    DialogFooter* footer_ = nullptr;
    Button* close_ = nullptr;
    Dialog* root_;
    DialogPortal* portal_;
};

enum class AlertDialogSize { Default, Sm };

class AlertDialogContent : public DialogContent {
    Q_OBJECT
public:
    explicit AlertDialogContent(QWidget* parent = nullptr, AlertDialogSize size = AlertDialogSize::Default);
    // The confirming button (accepts the dialog) and the outlined cancel
    // button (closes it), both in the footer, made on first use.
    Button* action(const QString& text = QString(), ButtonVariant variant = ButtonVariant::Default);
    Button* cancel(const QString& text = "Cancel");
    AlertDialogSize alertSize() const { return size_; }

private:
    AlertDialogSize size_;
    Button* action_ = nullptr;
    Button* cancel_ = nullptr;
};

}  // namespace tovasco::ui
