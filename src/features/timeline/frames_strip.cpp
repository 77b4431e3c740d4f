/*
 * Shows the project's frames as a row of cards with a transition button between neighbours, and as
 * a compact navigator with a popover grid. The strip and the navigator fill themselves from the
 * current project and run refresh again when the project, the editor state or the thumbnails
 * change. Clicks, keys and drops do not reorder or rename anything in the widgets themselves: they
 * call the model functions, and the widgets follow through refresh. Cards report hover and drags
 * to the strip, which keeps the hovered card, the dragged card and the drop position for the whole
 * row. Widgets being replaced are released with deleteLater, since a refresh can start inside one
 * of their own handlers.
 */
#include "features/timeline/frames_strip.h"

#include "animation/timeline.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/properties/transition_picker.h"
#include "features/timeline/frame_thumbnails.h"
#include "features/timeline/timeline_widgets.h"
#include "media/media_files.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace tovasco::ui {

namespace {

constexpr int kCardHeight = 56 + 24;
// Also the reach of a card during a drag: indexAt gives half of this to the card on each side.
constexpr int kGapWidth = 22;

model::ProjectPtr projectOf(Editor& editor) { return editor.project().project(); }

int indexOfFrame(const model::Project& project, const QString& id) {
    for (std::size_t i = 0; i < project.frames.size(); ++i)
        if (project.frames[i]->id == id) return int(i);
    return -1;
}

}  // namespace

// An unknown id returns before anything changes, so playback is not paused for a frame that has
// gone. In project scope the time runs over all frames, so the seek goes to where this frame
// starts; otherwise it goes to 0.
void selectFrameAndSeek(Editor& editor, const QString& frameId) {
    const model::ProjectPtr project = projectOf(editor);
    if (!project) return;
    const int index = indexOfFrame(*project, frameId);
    if (index < 0) return;
    model::activateFrame(editor.project(), editor.ui(), frameId);
    editor.playback().pause();
    const bool projectScope = editor.playback().state().scope == engine::PlaybackScope::Project;
    editor.playback().seek(projectScope ? model::frameStartMs(*project, index) : 0);
}

// The image is fitted whole and centred, so the muted fill shows as bands where the proportions
// differ: a 1600 × 900 image in a 100 × 100 box is drawn 100 × 56.25. A null image leaves just the
// fill. The save and restore pair keeps the rounded clip from affecting what the caller paints
// next.
void paintFramePreview(QPainter& painter, const QRectF& box, const QImage& thumbnail) {
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(box, 4, 4);
    painter.setClipPath(clip);
    painter.fillRect(box, currentTheme().muted);
    if (!thumbnail.isNull()) {
        const QSizeF size = QSizeF(thumbnail.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                            size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, thumbnail);
    }
    painter.restore();
}

// ---------------------------------------------------------------- card

namespace {

// A card is a button to assistive technology, the active frame's marked as the current one.
class FrameCardAccessible final : public QAccessibleWidget {
public:
    explicit FrameCardAccessible(FrameCard* card) : QAccessibleWidget(card, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Read at the time of the query, so the state follows the active frame without a copy to
        // keep up to date.
        s.active = static_cast<FrameCard*>(widget())->isCurrent();
        return s;
    }
};

// Qt passes the class name as text, so this string has to match the class and its namespace
// exactly; after a rename the cards would lose their button role without any compile error.
// Returning null leaves other objects to the other factories.
QAccessibleInterface* frameCardAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tovasco::ui::FrameCard") && object && object->isWidgetType())
        return new FrameCardAccessible(static_cast<FrameCard*>(object));
    return nullptr;
}

}  // namespace

FrameCard::FrameCard(FramesStrip* strip, Editor& editor, QString frameId)
    : QWidget(strip), strip_(strip), editor_(editor), frameId_(std::move(frameId)) {
    // The static initialiser runs once per process, so the factory is installed with the first
    // card and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(frameCardAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(frameCardWidth, kCardHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    name_ = new QLabel(this);
    name_->setGeometry(2, frameCardPreviewHeight + 4, frameCardWidth - 4, 18);
    QFont f = name_->font();
    f.setPixelSize(11);
    name_->setFont(f);
    // A label has no double-click signal, so eventFilter watches it to start a rename.
    name_->installEventFilter(this);
    menuButton_ = new Button(QString(), ButtonVariant::Secondary, ButtonSize::IconXs, this);
    menuButton_->setText(QStringLiteral("⋯"));
    menuButton_->setOpensPopup(true);
    menuButton_->setGeometry(frameCardWidth - 24, 4, 20, 20);
    menuButton_->hide();
    auto* menu = new DropdownMenuContent(menuButton_);
    QAction* rename = menu->addItem(QStringLiteral("Rename"));
    QAction* duplicate = menu->addItem(QStringLiteral("Duplicate"));
    menu->addMenuSeparator();
    deleteAction_ = menu->addItem(QStringLiteral("Delete"), QString(), MenuItemVariant::Destructive);
    attachDropdownMenu(menuButton_, menu);
    connect(rename, &QAction::triggered, this, [this] { startRename(); });
    connect(duplicate, &QAction::triggered, this,
            [this] { model::duplicateFrame(editor_.project(), editor_.ui(), frameId_); });
    connect(deleteAction_, &QAction::triggered, this,
            [this] { model::deleteFrame(editor_.project(), editor_.ui(), frameId_); });
    connect(menu, &QMenu::aboutToHide, this, [this] { updateMenuVisibility(); });
}

// Takes over everything the card shows from the frame, so the strip can keep one card through
// reordering and renaming. The index counts from 0.
void FrameCard::setFrame(const model::Frame& frame, int index, int count, bool active, const QImage& thumbnail) {
    frameName_ = frame.name;
    index_ = index;
    durationMs_ = frame.durationMs;
    active_ = active;
    thumbnail_ = thumbnail;
    setAccessibleName(frameCardName(frame));
    setProperty("current", active);
    name_->setText(frame.name);
    name_->setToolTip(frameNameTitle(frame));
    menuButton_->setAccessibleName(frameMenuName(frame));
    deleteAction_->setText(deleteFrameLabel(count));
    // The last remaining frame cannot be deleted from here.
    deleteAction_->setEnabled(count > 1);
    update();
}

void FrameCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    const QRectF preview(1, 1, frameCardWidth - 2, frameCardPreviewHeight - 2);
    paintFramePreview(p, preview, thumbnail_);
    if (active_ || hasFocus()) {
        // The active colour wins over the focus ring, so a card that is both active and focused
        // looks the same as an active one.
        p.setPen(QPen(active_ ? theme.primary : theme.ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(preview, 4, 4);
    } else {
        p.setPen(QPen(theme.border, 1));
        p.drawRoundedRect(preview, 4, 4);
    }
    QFont f = font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const QFontMetricsF m(f);
    // Draws a pill 4 px inside the given corner of the preview, as wide as its text plus 4 px on
    // each side. It uses the metrics of the font set just above, so the two must stay in step.
    auto badge = [&](const QString& text, Qt::Alignment corner) {
        const double w = m.horizontalAdvance(text) + 8;
        const double h = 15;
        const double x = corner & Qt::AlignLeft ? preview.left() + 4 : preview.right() - 4 - w;
        const double y = corner & Qt::AlignTop ? preview.top() + 4 : preview.bottom() - 4 - h;
        const QRectF r(x, y, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(15, 23, 42, 190));
        p.drawRoundedRect(r, 3, 3);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, text);
    };
    badge(QString::number(index_ + 1), Qt::AlignTop | Qt::AlignLeft);
    badge(engine::formatSecondsShort(durationMs_), Qt::AlignBottom | Qt::AlignRight);
}

void FrameCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press just notes where it began. Selection waits for the release, so that starting a drag
    // does not also switch frames.
    pressAt_ = event->position();
    dragging_ = false;
}

void FrameCard::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_ || !(event->buttons() & Qt::LeftButton) || isEditing()) return;
    const QPointF d = event->position() - *pressAt_;
    // Small movements still count as a click. Once past the threshold the drag stays on, even if
    // the pointer comes back to where it started.
    if (!dragging_ && std::hypot(d.x(), d.y()) < reorderThresholdPx) return;
    dragging_ = true;
    // The position goes out in global coordinates because the strip compares it with the other
    // cards, not with this one.
    strip_->cardDragged(this, event->globalPosition().toPoint());
}

void FrameCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(event);
    // Press and drag state are cleared before the strip or the model is called, since either call
    // can lead to a refresh of this card.
    pressAt_.reset();
    if (dragging_) {
        dragging_ = false;
        strip_->cardDropped(this, event->globalPosition().toPoint());
        return;
    }
    // Releasing outside the card after a press cancels the click.
    if (rect().contains(event->position().toPoint())) selectFrameAndSeek(editor_, frameId_);
}

void FrameCard::keyPressEvent(QKeyEvent* event) {
    // Keys the rename field does not use travel up to its parent, this card. Without this check
    // they could move or select the frame while a name is being typed.
    if (isEditing()) return QWidget::keyPressEvent(event);
    if ((event->modifiers() & Qt::AltModifier) && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        strip_->moveCardBy(this, event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        selectFrameAndSeek(editor_, frameId_);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrameCard::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    strip_->cardHovered(this, true);
    updateMenuVisibility();
}

void FrameCard::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    strip_->cardHovered(this, false);
    updateMenuVisibility();
}

// Focus counts as hover, so the transition buttons beside the card and its menu button can also be
// reached from the keyboard. The final update repaints the focus ring.
void FrameCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    strip_->cardHovered(this, true);
    updateMenuVisibility();
    update();
}

void FrameCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    strip_->cardHovered(this, false);
    updateMenuVisibility();
    update();
}

// The button has to stay while it has focus or its menu is open, because by then the pointer and
// the focus may both have left the card.
void FrameCard::updateMenuVisibility() {
    const bool menuOpen = menuButton_->menu() ? menuButton_->menu()->isVisible() : false;
    const bool show = underMouse() || hasFocus() || menuButton_->hasFocus() || menuOpen;
    menuButton_->setVisible(show);
}

// Serves two watched widgets: the name label, where a double click starts a rename, and the rename
// field, where Escape drops the text and Enter or loss of focus keeps it.
bool FrameCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        startRename();
        return true;
    }
    if (watched == editor_field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            finishRename(false);
            // Returning true consumes the key, so neither the field nor a parent widget acts on it
            // as well.
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            finishRename(true);
            return true;
        }
    }
    if (watched == editor_field_ && event->type() == QEvent::FocusOut) {
        // Queued so the field is not hidden and released in the middle of its own focus handling.
        // If the rename has ended by the time this runs, finishRename finds no field and returns.
        QMetaObject::invokeMethod(this, [this] { finishRename(true); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing while a field is open, so a second request cannot discard text being typed. The
// field lies over the label, 2 px taller at top and bottom, and starts with the whole name
// selected so that typing replaces it.
void FrameCard::startRename() {
    if (editor_field_) return;
    editor_field_ = new QLineEdit(frameName_, this);
    editor_field_->setAccessibleName(QStringLiteral("Frame name"));
    editor_field_->setMaxLength(60);
    editor_field_->setGeometry(name_->geometry().adjusted(0, -2, 0, 2));
    editor_field_->installEventFilter(this);
    editor_field_->selectAll();
    name_->hide();
    editor_field_->show();
    editor_field_->setFocus(Qt::OtherFocusReason);
}

// The order matters. The member is cleared first, so a nested or queued call returns at once, and
// the filter comes off before hiding, so the focus lost by hiding cannot commit a cancelled
// rename. The model is called last, when the label is back, because the change can refresh this
// card.
void FrameCard::finishRename(bool commit) {
    if (!editor_field_) return;
    QLineEdit* field = editor_field_;
    editor_field_ = nullptr;
    const QString text = field->text();
    field->removeEventFilter(this);
    field->hide();
    field->deleteLater();
    name_->show();
    if (commit) model::renameFrame(editor_.project(), frameId_, text);
}

// ---------------------------------------------------------------- transition button

FrameTransitionButton::FrameTransitionButton(Editor& editor, QString frameId, QWidget* parent)
    : QWidget(parent), editor_(editor), frameId_(std::move(frameId)) {
    setFixedSize(kGapWidth, frameCardPreviewHeight);
    button_ = new Button(QString(), ButtonVariant::Outline, ButtonSize::IconXs, this);
    button_->setGeometry((kGapWidth - 20) / 2, (frameCardPreviewHeight - 20) / 2, 20, 20);
    button_->setCheckable(true);
    button_->hide();
    connect(button_, &QPushButton::clicked, this, [this] {
        // A checkable button toggles itself on a click. This puts back the known state, so the
        // button looks checked when setFrames reports the transition as open and not merely
        // because it was clicked.
        button_->setChecked(open_);
        editor_.ui().openTransition(frameId_);
    });
}

void FrameTransitionButton::setFrames(const model::Frame& frame, const model::Frame& next, bool open) {
    hasTransition_ = frame.transitionOut.type != "none";
    open_ = open;
    button_->setAccessibleName(transitionButtonName(frame, next));
    button_->setToolTip(transitionButtonTitle(frame));
    button_->setText(QString());
    // An existing transition shows the icon of its type; without one the button offers to add one.
    button_->setIcon(hasTransition_ ? transitionTypeIcon(frame.transitionOut.type)
                                    : timelineIcon(TimelineIcon::Add, currentTheme().foreground));
    button_->setChecked(open);
    setRevealed(revealed_);
}

void FrameTransitionButton::setRevealed(bool revealed) {
    revealed_ = revealed;
    // The button of the open transition stays visible even when the pointer is elsewhere.
    button_->setVisible(revealed_ || open_);
    update();
}

// With the button hidden, a small dot still marks a gap that has a transition. An empty gap paints
// nothing.
void FrameTransitionButton::paintEvent(QPaintEvent*) {
    if (button_->isVisible() || !hasTransition_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().primary);
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), 3, 3);
}

// ---------------------------------------------------------------- strip

FramesStrip::FramesStrip(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent)
    : QWidget(parent), editor_(editor), thumbnails_(thumbnails) {
    setAccessibleName(QStringLiteral("Frames strip"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(8, 6, 8, 4);
    box->setSpacing(4);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Frames"), this);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    tf.setPixelSize(12);
    title->setFont(tf);
    count_ = new QLabel(this);
    QFont cf = count_->font();
    cf.setPixelSize(11);
    count_->setFont(cf);
    QPalette pal = count_->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    count_->setPalette(pal);
    header->addWidget(title);
    header->addWidget(count_);
    header->addStretch(1);
    box->addLayout(header);
    auto* line = new QHBoxLayout;
    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Frames"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(kCardHeight + 14);
    row_ = new QWidget(scroll_);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(2, 2, 2, 2);
    // Zero spacing makes the transition buttons the whole distance between cards, which indexAt
    // relies on when it splits that distance in two.
    rowLayout_->setSpacing(0);
    rowLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(row_);
    line->addWidget(scroll_, 1);
    newFrame_ = new Button(QStringLiteral("New frame"), ButtonVariant::Outline, ButtonSize::Sm, this);
    newFrame_->setAccessibleName(QStringLiteral("New frame"));
    newFrame_->setFixedSize(frameCardWidth, frameCardPreviewHeight);
    newFrame_->setStyleSheet(QStringLiteral("QPushButton { border: 1px dashed %1; border-radius: 6px; }")
                                 .arg(currentTheme().border.name()));
    connect(newFrame_, &QPushButton::clicked, this, [this] { model::addFrame(editor_.project(), editor_.ui()); });
    line->addSpacing(8);
    line->addWidget(newFrame_, 0, Qt::AlignTop);
    box->addLayout(line);
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    thumbnails.changed.connect(this, [this] { refresh(); });
    // The connections report later changes, so the first fill has to be asked for here.
    refresh();
}

// Matches the widgets to the project in steps: reuse or create cards, release those left over,
// rebuild the gaps, then lay everything out again in frame order. Without a project the old
// content stays.
void FramesStrip::refresh() {
    const model::ProjectPtr project = projectOf(editor_);
    if (!project) return;
    const auto& ui = editor_.ui().state();
    const model::FramePtr active = model::getActiveFrame(editor_.project(), editor_.ui());
    count_->setText(framesHeaderTotal(*project));
    // The palette and the style sheet hold copies of theme colours, so both are set anew on each
    // refresh.
    QPalette pal = count_->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    count_->setPalette(pal);
    newFrame_->setStyleSheet(QStringLiteral("QPushButton { border: 1px dashed %1; border-radius: 6px; }")
                                 .arg(currentTheme().mutedForeground.name()));
    const int count = int(project->frames.size());
    // Cards are kept by frame id, so a card keeps its focus and rename field.
    std::vector<FrameCard*> nextCards;
    for (const model::FramePtr& frame : project->frames) {
        FrameCard* card = nullptr;
        for (FrameCard*& c : cards_)
            if (c && c->frameId() == frame->id) {
                card = c;
                // Emptying the slot marks the card as taken, so whatever is left in cards_
                // afterwards belongs to removed frames. With cards A, B, C and frames C, A, the
                // new list is C, A and B is left to be released.
                c = nullptr;
                break;
            }
        if (!card) card = new FrameCard(this, editor_, frame->id);
        nextCards.push_back(card);
    }
    for (FrameCard* stale : cards_)
        if (stale) {
            // Hidden at once but destroyed later: the refresh may come from this card's own Delete
            // action, whose handler is still running.
            stale->hide();
            stale->deleteLater();
        }
    cards_ = std::move(nextCards);
    // Gaps are rebuilt: they carry no state but hover.
    for (FrameTransitionButton* gap : gaps_) {
        gap->hide();
        // Clicking a gap's button changes the editor state and so can end up here while that click
        // is still being handled; an immediate delete would destroy the button under it.
        gap->deleteLater();
    }
    gaps_.clear();
    while (QLayoutItem* item = rowLayout_->takeAt(0)) delete item;
    // Deleting layout items does not delete their widgets, so the kept cards are simply added
    // again in the project's order.
    for (int i = 0; i < count; ++i) {
        const model::Frame& frame = *project->frames[std::size_t(i)];
        FrameCard* card = cards_[std::size_t(i)];
        // New cards are created with the strip as parent and move into the scrolled row here.
        // Changing the parent hides a widget, which is why show follows. The card's own pointer to
        // the strip is not affected.
        card->setParent(row_);
        card->setFrame(frame, i, count, active && active->id == frame.id, thumbnails_.thumbnail(frame.id));
        rowLayout_->addWidget(card, 0, Qt::AlignTop);
        card->show();
        // A gap goes after each card but the last, so gap i sits between cards i and i + 1.
        // updateReveals depends on that.
        if (i + 1 < count) {
            auto* gap = new FrameTransitionButton(editor_, frame.id, row_);
            gap->setFrames(frame, *project->frames[std::size_t(i + 1)], ui.transitionFrameId == frame.id);
            rowLayout_->addWidget(gap, 0, Qt::AlignTop);
            gap->show();
            gaps_.push_back(gap);
        }
    }
    // The new gaps start without hover, so it is worked out again from the card that is still
    // hovered.
    updateReveals();
}

// Reveals the buttons on both sides of the hovered card, and none during a drag. Reading cards_[i
// + 1] stays in range because there is one gap fewer than there are cards.
void FramesStrip::updateReveals() {
    for (std::size_t i = 0; i < gaps_.size(); ++i) {
        const bool revealed = !draggedCard_ && hovered_ && (hovered_ == cards_[i] || hovered_ == cards_[i + 1]);
        gaps_[i]->setRevealed(revealed);
    }
}

void FramesStrip::cardHovered(FrameCard* card, bool hovered) {
    if (hovered) hovered_ = card;
    else if (hovered_ == card) hovered_ = nullptr;
    updateReveals();
}

// Compares x alone, so a drag may stray above or below the row. The 22 px gap is shared, 11 px to
// the card on each side, and points beyond the outer cards' reach give no index.
std::optional<int> FramesStrip::indexAt(QPoint globalPos) const {
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const QRect r(cards_[i]->mapToGlobal(QPoint(0, 0)), cards_[i]->size());
        if (globalPos.x() >= r.left() - kGapWidth / 2 && globalPos.x() <= r.right() + kGapWidth / 2) return int(i);
    }
    return std::nullopt;
}

// Runs on each move of a drag. Outside the row's reach the drop index becomes empty and the
// outline goes away.
void FramesStrip::cardDragged(FrameCard* card, QPoint globalPos) {
    draggedCard_ = card;
    dropIndex_ = indexAt(globalPos);
    updateReveals();
    update();
    row_->update();
}

void FramesStrip::cardDropped(FrameCard* card, QPoint globalPos) {
    // The target is worked out again from the release point and not taken from the last move.
    // Without a target the order stays as it is.
    const std::optional<int> target = indexAt(globalPos);
    draggedCard_ = nullptr;
    dropIndex_.reset();
    // The drag state is already cleared at this point, so the buttons can come back, and the
    // refresh that the move may cause does not see a drag.
    updateReveals();
    if (target) model::moveFrame(editor_.project(), card->frameId(), *target);
    update();
}

void FramesStrip::moveCardBy(FrameCard* card, int step) {
    const model::ProjectPtr project = projectOf(editor_);
    if (!project) return;
    const int index = indexOfFrame(*project, card->frameId());
    const int target = index + step;
    // Stops at both ends instead of wrapping: step -1 on the first card gives -1 and is ignored.
    if (index < 0 || target < 0 || target >= int(project->frames.size())) return;
    // The move can refresh the strip, so the guarded pointer tells whether the card still exists
    // afterwards. Giving it the focus again lets repeated Alt+arrow presses carry the same frame
    // along.
    QPointer<FrameCard> keep(card);
    model::moveFrame(editor_.project(), card->frameId(), target);
    if (keep) keep->setFocus(Qt::OtherFocusReason);
}

void FramesStrip::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The index dates from the last mouse move and the frames may have changed since, so it is
    // checked against the current cards.
    if (!draggedCard_ || !dropIndex_ || *dropIndex_ < 0 || *dropIndex_ >= int(cards_.size())) return;
    // Where the dragged card would land.
    FrameCard* over = cards_[std::size_t(*dropIndex_)];
    // Mapping through the parents takes the scroll position into account.
    const QPoint at = over->mapTo(this, QPoint(0, 0));
    QPainter p(this);
    p.setPen(QPen(currentTheme().primary, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRect(at, QSize(over->width(), frameCardPreviewHeight)).adjusted(-2, -2, 2, 2), 5, 5);
}

// ---------------------------------------------------------------- navigator

FrameNavigator::FrameNavigator(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent)
    : QWidget(parent), editor_(editor), thumbnails_(thumbnails) {
    setAccessibleName(QStringLiteral("Frames"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    previous_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, this);
    previous_->setAccessibleName(QStringLiteral("Previous frame"));
    previous_->setToolTip(QStringLiteral("Previous frame"));
    picker_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::Sm, this);
    picker_->setOpensPopup(true);
    next_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, this);
    next_->setAccessibleName(QStringLiteral("Next frame"));
    next_->setToolTip(QStringLiteral("Next frame"));
    add_ = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, this);
    add_->setAccessibleName(QStringLiteral("Add frame"));
    new Tooltip(add_, QStringLiteral("Add a frame after this one"));
    row->addWidget(previous_);
    row->addWidget(picker_);
    row->addWidget(next_);
    row->addWidget(add_);

    auto* content = new PopoverContent(this);
    content->setFixedWidth(navigatorPopoverWidth);
    gridScroll_ = new QScrollArea(content);
    gridScroll_->setAccessibleName(QStringLiteral("All frames"));
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setWidgetResizable(true);
    gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridBody_ = new QWidget(gridScroll_);
    gridLayout_ = new QGridLayout(gridBody_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(6);
    gridScroll_->setWidget(gridBody_);
    content->box()->addWidget(gridScroll_);
    popover_ = new Popover(picker_, content);
    connect(popover_, &Popover::openChanged, this, [this, content](bool open) {
        if (!open) return;
        // The grid is filled on opening, and adjustSize must come after it, since the position
        // below uses the resulting size.
        rebuildGrid();
        content->adjustSize();
        // Above the picker.
        const QPoint top = picker_->mapToGlobal(QPoint(0, 0));
        // Centred on the picker and 4 px above it: a picker at x 400, 80 wide, puts a 300 wide
        // popover at 400 + 40 - 150 = 290.
        content->move(top.x() + picker_->width() / 2 - content->width() / 2, top.y() - content->height() - 4);
    });

    // Moves the active frame by one place and ignores steps past either end. Unlike
    // selectFrameAndSeek it makes no pause or seek call of its own.
    auto step = [this](int by) {
        const model::ProjectPtr project = projectOf(editor_);
        if (!project) return;
        const int index = model::activeFrameIndex(editor_.project(), editor_.ui());
        const int target = index + by;
        if (target < 0 || target >= int(project->frames.size())) return;
        model::activateFrame(editor_.project(), editor_.ui(), project->frames[std::size_t(target)]->id);
    };
    connect(previous_, &QPushButton::clicked, this, [step] { step(-1); });
    connect(next_, &QPushButton::clicked, this, [step] { step(1); });
    connect(add_, &QPushButton::clicked, this, [this] { model::addFrame(editor_.project(), editor_.ui()); });
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    thumbnails.changed.connect(this, [this] { refresh(); });
    refresh();
}

// The colour is drawn into the icons, so a theme change shows on them after another call.
void FrameNavigator::refreshIcons() {
    const QColor c = currentTheme().foreground;
    previous_->setIcon(timelineIcon(TimelineIcon::Previous, c));
    next_->setIcon(timelineIcon(TimelineIcon::Next, c));
    add_->setIcon(timelineIcon(TimelineIcon::Add, c));
}

void FrameNavigator::refresh() {
    const model::ProjectPtr project = projectOf(editor_);
    if (!project || project->frames.empty()) return;
    const int count = int(project->frames.size());
    // A negative index is treated as the first frame, and the lookup below is also capped at the
    // last, so a frame can be read whatever the index.
    const int index = std::max(0, model::activeFrameIndex(editor_.project(), editor_.ui()));
    const model::Frame& frame = *project->frames[std::size_t(std::min(index, count - 1))];
    previous_->setEnabled(index > 0);
    next_->setEnabled(index < count - 1);
    picker_->setText(navigatorPickerText(index, count));
    picker_->setAccessibleName(navigatorPickerName(frame, index, count));
    picker_->setToolTip(frame.name);
    const QImage thumb = thumbnails_.thumbnail(frame.id);
    if (!thumb.isNull()) {
        // Drawn at twice the size, 72 × 40 pixels for an icon of 36 × 20, to stay sharp on dense
        // screens.
        QImage icon(QSize(36, 20) * 2, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is used further.
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            paintFramePreview(p, QRectF(0, 0, icon.width(), icon.height()), thumb);
        }
        // Set after painting, because with a ratio of 2 the painter would work in 36 × 20 units
        // and the preview would come out too large.
        icon.setDevicePixelRatio(2);
        picker_->setIcon(QIcon(QPixmap::fromImage(icon)));
        picker_->setIconSize(QSize(36, 20));
    }
    // A closed popover is skipped, as it rebuilds its grid when it opens.
    if (popover_->isOpen()) rebuildGrid();
}

void FrameNavigator::rebuildGrid() {
    const model::ProjectPtr project = projectOf(editor_);
    if (!project) return;
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        // Clicking an entry can refresh the navigator while the popover is still open, so the
        // clicked button may be among these and has to outlive its handler. The layout item is
        // separate from its widget and is deleted here directly.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const model::FramePtr active = model::getActiveFrame(editor_.project(), editor_.ui());
    const int count = int(project->frames.size());
    for (int i = 0; i < count; ++i) {
        const model::Frame& frame = *project->frames[std::size_t(i)];
        auto* entry = new Button(QString(), ButtonVariant::Ghost, ButtonSize::Default, gridBody_);
        entry->setAccessibleName(navigatorEntryName(frame));
        entry->setProperty("current", active && active->id == frame.id);
        // Of the width taken off, 12 is the two 6 px spacings between three columns; a 300 px
        // popover would give entries of 88. The size has to be set before the picture below, which
        // reads entry->width().
        entry->setFixedSize((navigatorPopoverWidth - 24 - 12) / 3, navigatorRowHeight - 6);
        auto* box = new QVBoxLayout(entry);
        box->setContentsMargins(4, 4, 4, 4);
        box->setSpacing(2);
        auto* preview = new QLabel(entry);
        preview->setFixedHeight(frameCardPreviewHeight);
        // Lets clicks on the picture pass to the button beneath it; the label below does the same.
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The 8 px are the left and right margins of the entry's layout.
        QImage pic(QSize(entry->width() - 8, frameCardPreviewHeight), QImage::Format_ARGB32_Premultiplied);
        pic.fill(Qt::transparent);
        {
            QPainter p(&pic);
            p.setRenderHint(QPainter::Antialiasing);
            paintFramePreview(p, QRectF(0, 0, pic.width(), pic.height()), thumbnails_.thumbnail(frame.id));
            if (active && active->id == frame.id) {
                p.setPen(QPen(currentTheme().primary, 2));
                p.drawRoundedRect(QRectF(1, 1, pic.width() - 2, pic.height() - 2), 4, 4);
            }
        }
        preview->setPixmap(QPixmap::fromImage(pic));
        auto* label = new QLabel(navigatorEntryText(frame, i), entry);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = label->font();
        f.setPixelSize(11);
        label->setFont(f);
        box->addWidget(preview);
        box->addWidget(label);
        // The handler outlives this loop and the project it reads from, so it keeps its own copy
        // of the id and not a reference to the frame.
        const QString id = frame.id;
        connect(entry, &QPushButton::clicked, this, [this, id] {
            model::activateFrame(editor_.project(), editor_.ui(), id);
            popover_->close();
        });
        // Fills row by row, three to a row: index 4 lands in row 1, column 1.
        gridLayout_->addWidget(entry, i / 3, i % 3);
    }
    gridScroll_->setFixedHeight(navigatorGridHeight(count));
}

}  // namespace tovasco::ui
