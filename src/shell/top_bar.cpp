/*
 * Builds the bar and ties its buttons to registry commands by id. commandButton creates each
 * button with its tooltip and click path, and the constructor adds looks, icons and layout.
 * syncHistory reads the project's history and is called once at construction and again on two
 * project signals, so Undo and Redo follow edits made anywhere. Icons are vector paths drawn by an
 * icon engine that asks for its colour on each paint.
 */
#include "shell/top_bar.h"

#include "document/history.h"
#include "shell/editor.h"
#include "shell/menu_bar.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace tovasco::ui {

namespace {

enum class BarIcon { Undo, Redo, Play, Download };

// The outline of an icon in a 24 x 24 box, drawn with a 2 px round stroke.
QPainterPath iconPath(BarIcon icon) {
    QPainterPath path;
    switch (icon) {
    case BarIcon::Undo:
        path.moveTo(9, 14);
        path.lineTo(4, 9);
        path.lineTo(9, 4);
        path.moveTo(4, 9);
        path.lineTo(14.5, 9);
        // Qt counts angles anticlockwise from three o'clock, so 90 is the top of the box at (14.5,
        // 9), where the line ended. Sweeping -180 runs clockwise down the right side to (14.5,
        // 20).
        path.arcTo(QRectF(9, 9, 11, 11), 90, -180);
        path.lineTo(11, 20);
        break;
    case BarIcon::Redo:
        path.moveTo(15, 14);
        path.lineTo(20, 9);
        path.lineTo(15, 4);
        path.moveTo(20, 9);
        path.lineTo(9.5, 9);
        // Mirrors the Undo arrow, each x becoming 24 - x, so the sweep is positive and runs down
        // the left side from (9.5, 9) to (9.5, 20).
        path.arcTo(QRectF(4, 9, 11, 11), 90, 180);
        path.lineTo(13, 20);
        break;
    case BarIcon::Play:
        path.moveTo(6, 3);
        path.lineTo(20, 12);
        path.lineTo(6, 21);
        // Closing the path gives the first corner a round join like the others, instead of two
        // loose line ends.
        path.closeSubpath();
        break;
    case BarIcon::Download:
        path.moveTo(12, 15);
        path.lineTo(12, 3);
        path.moveTo(21, 15);
        path.lineTo(21, 19);
        // Rounds the tray's lower right corner from (21, 19) to (19, 21). The second arc does the
        // same on the left, from (5, 21) to (3, 19).
        path.arcTo(QRectF(17, 17, 4, 4), 0, -90);
        path.lineTo(5, 21);
        path.arcTo(QRectF(3, 17, 4, 4), 270, -90);
        path.lineTo(3, 15);
        path.moveTo(7, 10);
        path.lineTo(12, 15);
        path.lineTo(17, 10);
        break;
    }
    return path;
}

// Draws in the colour its button gives at paint time, so a theme switch
// recolours it.
class BarIconEngine final : public QIconEngine {
public:
    BarIconEngine(BarIcon icon, std::function<QColor()> color) : icon_(icon), color_(std::move(color)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Uses the shorter side, so the icon stays square and centred in an oblong rectangle.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        // Maps the 24-unit box onto the side and scales the pen with it: at 16 px the factor is
        // 2/3, so the 2-unit stroke comes out about 1.3 px wide.
        painter->scale(side / 24.0, side / 24.0);
        painter->setPen(QPen(color_(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(iconPath(icon_));
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it has to be cleared before the outline is
        // drawn over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    // The copy takes the colour function along, so a cloned icon still follows the same button.
    // The caller owns the result.
    QIconEngine* clone() const override { return new BarIconEngine(icon_, color_); }

private:
    BarIcon icon_;
    std::function<QColor()> color_;
};

QIcon barIcon(BarIcon icon, Button* button) {
    // An icon may be copied and outlive its button, so the colour function holds a QPointer and
    // falls back to the theme's foreground once the button is gone.
    QPointer<Button> b(button);
    return QIcon(new BarIconEngine(icon, [b] { return b ? b->foregroundColor() : currentTheme().foreground; }));
}

}  // namespace

TopBar::TopBar(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "top-bar");
    setAccessibleName(QStringLiteral("Top bar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The bottom border takes the last pixel.
    row->setContentsMargins(8, 0, 8, 1);
    row->setSpacing(4);

    menu_ = new ApplicationMenu(editor_);
    row->addWidget(menu_, 0, Qt::AlignVCenter);
    // The stretch takes all spare width, which holds the menu at the left and pushes everything
    // added later to the right.
    row->addStretch(1);

    undo_ = commandButton(QStringLiteral("undo"), QStringLiteral("Undo"), true);
    undo_->button()->setVariant(ButtonVariant::Ghost);
    undo_->button()->setSize(ButtonSize::IconSm);
    undo_->button()->setIcon(barIcon(BarIcon::Undo, undo_->button()));
    redo_ = commandButton(QStringLiteral("redo"), QStringLiteral("Redo"), true);
    redo_->button()->setVariant(ButtonVariant::Ghost);
    redo_->button()->setSize(ButtonSize::IconSm);
    redo_->button()->setIcon(barIcon(BarIcon::Redo, redo_->button()));
    // These two show only an icon, so without a name a screen reader would have no text to read.
    undo_->button()->setAccessibleName(QStringLiteral("Undo"));
    redo_->button()->setAccessibleName(QStringLiteral("Redo"));

    auto* line = new Separator(Qt::Vertical);
    line->setFixedHeight(16);

    // Passing false for withKey leaves the key text empty, so this tooltip gets the sentence
    // alone.
    preview_ = commandButton(QStringLiteral("preview"), QStringLiteral("Watch the whole video"), false);
    preview_->button()->setText(QStringLiteral("Preview"));
    preview_->button()->setAccessibleName(QStringLiteral("Preview"));
    preview_->button()->setVariant(ButtonVariant::Ghost);
    preview_->button()->setSize(ButtonSize::Sm);
    preview_->button()->setIcon(barIcon(BarIcon::Play, preview_->button()));

    export_ = commandButton(QStringLiteral("export"), QStringLiteral("Export a video"), true);
    export_->button()->setText(QStringLiteral("Export"));
    export_->button()->setAccessibleName(QStringLiteral("Export"));
    export_->button()->setSize(ButtonSize::Sm);
    export_->button()->setIcon(barIcon(BarIcon::Download, export_->button()));

    for (QWidget* w : {static_cast<QWidget*>(undo_), static_cast<QWidget*>(redo_)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(line, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(preview_, 0, Qt::AlignVCenter);
    row->addWidget(export_, 0, Qt::AlignVCenter);

    connections_.push_back(editor_.project().historyChanged.connect([this] { syncHistory(); }));
    connections_.push_back(editor_.project().changed.connect([this](const model::ProjectPtr&) { syncHistory(); }));
    // The subscriptions only report later changes, so the first state is set here. Both buttons
    // must exist by now.
    syncHistory();
}

// The subscribed lambdas capture this and reach the child buttons, so they are let go before the
// QWidget base deletes those children.
TopBar::~TopBar() { connections_.clear(); }

// The button is made without a parent; adding it to the row gives it to the bar. The command found
// here serves only the key label, as a click looks it up again by id.
TooltipButton* TopBar::commandButton(const QString& commandId, const QString& tooltip, bool withKey) {
    const EditorCommand& command = editor_.commands().getCommand(commandId);
    auto* button = new TooltipButton(tooltip, withKey ? commandShortcutLabel(command, editor_.isDesktop()) : QString());
    Editor* e = &editor_;
    // Run from the event loop: the click has finished when a command asks a question.
    connect(button, &TooltipButton::clicked, e, [e, commandId] {
        // With the editor as context, the pending call is dropped if the editor goes away first,
        // while a button deleted in between doesn't stop the command.
        QTimer::singleShot(0, e, [e, commandId] { e->commands().runCommand(commandId); });
    });
    return button;
}

void TopBar::syncHistory() {
    undo_->setButtonEnabled(editor_.project().canUndo());
    redo_->setButtonEnabled(editor_.project().canRedo());
}

void TopBar::paintEvent(QPaintEvent*) {
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), theme.background);
    // Painted over the background in the last pixel row, y = 35 at the fixed height of 36, which
    // the layout's bottom margin of 1 keeps free of controls.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme.border);
}

}  // namespace tovasco::ui
