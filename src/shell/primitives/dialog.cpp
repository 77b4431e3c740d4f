/*
 * Builds modal dialogs from a content widget and parts that are made on first request. The content
 * creates two helper objects as its children, and both watch its show and hide events: one reports
 * open and closed, the other puts a dimming overlay on the parent's window and takes it away
 * again. Header, body and footer share one vertical layout, while the corner close button floats
 * above it and is placed by hand. Closing by the buttons goes through QDialog's accept or reject,
 * so callers can rely on its usual signals.
 */
#include "shell/primitives/dialog.h"

#include "host/windows.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovasco::ui {

DialogTitle::DialogTitle(const QString& text, QWidget* parent, const QString& slot) : QLabel(text, parent) {
    setSlot(this, slot);
    setTextFormat(Qt::PlainText);  // names in titles read as written, "<" included
    setWordWrap(true);
}

DialogDescription::DialogDescription(const QString& text, QWidget* parent, const QString& slot)
    : QLabel(text, parent) {
    setSlot(this, slot);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

DialogHeader::DialogHeader(QWidget* parent, const QString& slot) : QWidget(parent) {
    setSlot(this, slot);
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(6);
}

DialogFooter::DialogFooter(QWidget* parent, bool closeButton, const QString& slot) : QWidget(parent) {
    setSlot(this, slot);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    // The stretch is item 0 of the row and pushes the buttons to the right;
    // AlertDialogContent::cancel counts on that index.
    row_->addStretch(1);
    if (closeButton) {
        close_ = new Button("Close", ButtonVariant::Outline, ButtonSize::Default, this);
        close_->setObjectName("dialog-footer-close");
        row_->addWidget(close_);
        connect(close_, &QPushButton::clicked, this, [this] {
            // The dialog is looked up at the click, not at construction, so the footer may be
            // moved to another parent. In a window that is no QDialog the click does nothing.
            if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->reject();
        });
    }
}

void DialogFooter::addButton(QWidget* button) {
    row_->addWidget(button);
}

DialogOverlay::DialogOverlay(QWidget* window, const QString& slot) : QWidget(window) {
    setSlot(this, slot);
    // The overlay only dims. Input to the window behind is held back by the dialog being modal.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(window->rect());
    // A child widget isn't resized with its parent unless a layout does it, so the overlay follows
    // the window's resize events itself.
    window->installEventFilter(this);
    raise();
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
}

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // Returning false lets the window handle its own events as usual.
    return false;
}

void DialogOverlay::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentTheme().overlay);
}

Dialog::Dialog(DialogContent* content, const QString& slot) : QObject(content) {
    setSlot(this, slot);
    setObjectName(slot);
    content->installEventFilter(this);
}

DialogContent* Dialog::content() const {
    // The cast holds because the constructor accepts only a DialogContent as parent; this object
    // must not be given another one.
    return static_cast<DialogContent*>(parent());
}

bool Dialog::isOpen() const {
    return content()->isVisible();
}

// Asking for the current state does nothing. Closing counts as a rejection, and openChanged is
// emitted from the show and hide events rather than here, so it also fires when the content is
// opened or closed directly.
void Dialog::setOpen(bool open) {
    if (open == isOpen()) return;
    if (open) content()->open();
    else content()->reject();
}

bool Dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        Q_EMIT openChanged(event->type() == QEvent::Show);
    return false;
}

DialogPortal::DialogPortal(DialogContent* content, const QString& prefix) : QObject(content), prefix_(prefix) {
    setSlot(this, prefix + "-portal");
    setObjectName(prefix + "-portal");
    content->installEventFilter(this);
}

DialogPortal::~DialogPortal() {
    removeOverlay();
}

// Called on hide and from two destructors, so it has to cope with an overlay that is already gone.
// The overlay is a child of the window behind, not of the content, and would otherwise outlive the
// dialog.
void DialogPortal::removeOverlay() {
    delete overlay_.data();
}

// A content without a parent has no window to dim and gets no overlay. Otherwise the overlay
// covers the parent's whole top-level window, even if the parent is a small widget deep inside it.
bool DialogPortal::eventFilter(QObject* watched, QEvent* event) {
    if (watched != parent()) return false;
    auto* content = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && !overlay_ && content->parentWidget())
        overlay_ = new DialogOverlay(content->parentWidget()->window(), prefix_ + "-overlay");
    else if (event->type() == QEvent::Hide)
        removeOverlay();
    return false;
}

DialogContent::DialogContent(QWidget* parent, bool showCloseButton)
    : DialogContent(parent, showCloseButton, "dialog") {}

// The prefix names the parts: "alert-dialog" gives "alert-dialog-content", "alert-dialog-overlay"
// and so on. The two helpers are made in the initializer list, when the QDialog base is already
// complete, so they can install their event filters on it.
DialogContent::DialogContent(QWidget* parent, bool showCloseButton, const QString& prefix)
    : QDialog(parent), prefix_(prefix), root_(new Dialog(this, prefix)), portal_(new DialogPortal(this, prefix)) {
    setSlot(this, prefix + "-content");
    setModal(true);
    setMinimumWidth(prefix == u"alert-dialog" ? 320 : 384);
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(24, 24, 24, 24);
    outer_->setSpacing(16);
    body_ = new QVBoxLayout();
    body_->setSpacing(12);
    // The body takes the spare height, so header and footer keep their own.
    outer_->addLayout(body_, 1);
    if (showCloseButton) {
        // In no layout: resizeEvent places it and showEvent raises it.
        close_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconXs, this);
        setSlot(close_, prefix + "-close");
        close_->setObjectName(prefix + "-close");
        close_->setIcon(glyphIcon(Glyph::Close));
        close_->setAccessibleName("Close");
        close_->setToolTip(QString());
        // Reachable by Tab, but a click on it doesn't take the focus.
        close_->setFocusPolicy(Qt::TabFocus);
        connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    }
}

DialogContent::~DialogContent() {
    // Done while the portal still exists; as a child object it is deleted only later, by the base
    // class destructors.
    portal_->removeOverlay();
}

// Inserted at index 0, so it sits above the body however late it is requested. The 20 px margin
// clears the close button, which starts 32 px from the dialog's right edge: header text ends 24 +
// 20 = 44 px from it, leaving a gap of 12.
DialogHeader* DialogContent::header() {
    if (!header_) {
        header_ = new DialogHeader(this, prefix_ + "-header");
        outer_->insertWidget(0, header_);
        // Room for the close button in the corner.
        if (close_) header_->box()->setContentsMargins(0, 0, 20, 0);
    }
    return header_;
}

// Creates the header as well if needed. Going in at index 0 keeps the title above a description
// that was made first.
DialogTitle* DialogContent::title() {
    if (!title_) {
        title_ = new DialogTitle(QString(), header(), prefix_ + "-title");
        header()->box()->insertWidget(0, title_);
    }
    return title_;
}

DialogDescription* DialogContent::description() {
    if (!description_) {
        description_ = new DialogDescription(QString(), header(), prefix_ + "-description");
        header()->box()->addWidget(description_);
    }
    return description_;
}

void DialogContent::setTitle(const QString& text) {
    title()->setText(text);
    host::setTitleAsWritten(*this, text);
}

void DialogContent::setDescription(const QString& text) {
    description()->setText(text);
}

// The closeButton argument counts only in the call that creates the footer; later calls return the
// same one unchanged.
DialogFooter* DialogContent::footer(bool closeButton) {
    if (!footer_) {
        footer_ = new DialogFooter(this, closeButton, prefix_ + "-footer");
        outer_->addWidget(footer_);
    }
    return footer_;
}

void DialogContent::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Children added after the constructor are stacked above the close button and could cover it,
    // so it is brought to the front at each show.
    if (close_) close_->raise();
}

void DialogContent::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps 12 px from the top and right edges: in a dialog 384 wide, the 20 px button goes to x =
    // 352.
    if (close_) close_->move(width() - 12 - close_->width(), 12);
}

void DialogContent::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeVariables& theme = currentTheme();
    p.fillRect(rect(), theme.background);
    p.setPen(theme.border);
    // A 1 px outline reaches one pixel beyond its rectangle at the right and bottom, so the
    // rectangle is made that much smaller to keep those edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

AlertDialogContent::AlertDialogContent(QWidget* parent, AlertDialogSize size)
    : DialogContent(parent, false, "alert-dialog"), size_(size) {
    setStyleProperty(this, "controlSize", size == AlertDialogSize::Sm ? "sm" : "default");
    if (size == AlertDialogSize::Sm) setFixedWidth(320);
    else setMinimumWidth(448);
}

// The button is made and connected once, so repeated calls don't accept twice. Calling it again
// with an empty text fetches the button and keeps its label.
Button* AlertDialogContent::action(const QString& text, ButtonVariant variant) {
    if (!action_) {
        action_ = new Button(text, variant, ButtonSize::Default, this);
        setSlot(action_, "alert-dialog-action");
        connect(action_, &QPushButton::clicked, this, &QDialog::accept);
        footer()->addButton(action_);
    } else if (!text.isEmpty()) {
        action_->setText(text);
    }
    return action_;
}

// Goes in at index 1, right after the footer's stretch, so it stands left of the action button
// whichever of the two is requested first.
Button* AlertDialogContent::cancel(const QString& text) {
    if (!cancel_) {
        cancel_ = new Button(text, ButtonVariant::Outline, ButtonSize::Default, this);
        setSlot(cancel_, "alert-dialog-cancel");
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        // The cancel button comes first in the row.
        footer()->row()->insertWidget(1, cancel_);
    } else {
        cancel_->setText(text);
    }
    return cancel_;
}

}  // namespace tovasco::ui
