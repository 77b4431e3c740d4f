/*
 * Shows the active frame's layers as a list of rows where layers can be selected, renamed, locked,
 * hidden and reordered by mouse or keyboard. Rows report input through callbacks to the panel,
 * which holds the drag state and the selection anchor and calls the model functions. Changes come
 * back through the project and editor signals: refresh() computes the row views anew and hands
 * them to row widgets matched by layer id. A drag runs from a press or key through beginDrag() and
 * updateDragTarget() to endDrag(), working on row positions recorded at its start.
 */
#include "features/properties/layers_panel.h"

#include "document/arrange.h"
#include "features/properties/right_panel_icons.h"
#include "features/properties/section.h"
#include "shell/command_registry.h"
#include "shell/context_menus.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

constexpr int kRowHeight = 30;

// A small painted icon that dims with its row.
class RowIcon final : public QWidget {
public:
    explicit RowIcon(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    void setIcon(const QIcon& icon) {
        icon_ = icon;
        update();
    }
    void setDimmed(bool dimmed) {
        dimmed_ = dimmed;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(dimmed_ ? 0.5 : 1);
        icon_.paint(&p, rect());
    }

private:
    QIcon icon_;
    bool dimmed_ = false;
};

// A one-line label that ends in "…" when its text doesn't fit.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        // With an ignored width hint, a long name can't widen the row. The layout gives the label
        // what is left, and paintEvent shortens the text to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(foregroundRole()));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
        // Drawn here rather than through the font, which the style sheet may replace.
        if (struck) {
            // The line spans the shortened text, not the whole label, and sits one pixel below the
            // middle.
            const int y = contentsRect().center().y() + 1;
            p.drawLine(contentsRect().left(), y, contentsRect().left() + fontMetrics().horizontalAdvance(shown), y);
        }
    }

public:
    bool struck = false;
};

QString shortcutOf(Editor& editor, const QString& commandId) {
    return commandShortcutLabel(editor.commands().getCommand(commandId), editor.isDesktop());
}

Button* smallIconButton(QWidget* parent) {
    auto* b = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconXs, parent);
    b->setFocusPolicy(Qt::StrongFocus);
    // Hidden buttons keep their place, so names don't jump on hover.
    QSizePolicy policy = b->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    b->setSizePolicy(policy);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- LayerRowMain

LayerRowMain::LayerRowMain(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    trackKeyboardFocus(this);
}

void LayerRowMain::mousePressEvent(QMouseEvent* event) {
    // The event is accepted after the callback, so it doesn't go on to the parent row even when no
    // callback is set. The other mouse handlers here do the same.
    if (onPress) onPress(event);
    event->accept();
}

void LayerRowMain::contextMenuEvent(QContextMenuEvent* event) {
    if (onContextMenu) onContextMenu(event->globalPos());
    event->accept();
}

void LayerRowMain::mouseMoveEvent(QMouseEvent* event) {
    if (onMove) onMove(event);
    event->accept();
}

void LayerRowMain::mouseReleaseEvent(QMouseEvent* event) {
    if (onRelease) onRelease(event);
    event->accept();
}

void LayerRowMain::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick) onDoubleClick(event);
    event->accept();
}

void LayerRowMain::keyPressEvent(QKeyEvent* event) {
    // onKey returns true when it used the key. Other keys go to QWidget, which ignores them so
    // that parent widgets can still handle them.
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LayerRowMain::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (onFocusLost) onFocusLost();
}

// ---------------------------------------------------------------- LayerRow

LayerRow::LayerRow(LayersPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setSlot(this, "layer-row");
    setFixedHeight(kRowHeight);
    setAttribute(Qt::WA_Hover);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 4, 0);
    box->setSpacing(2);

    indent_ = new QWidget(this);
    box->addWidget(indent_);

    const int side = buttonHeight(ButtonSize::IconXs);
    expand_ = smallIconButton(this);
    expand_->setFocusPolicy(Qt::StrongFocus);
    box->addWidget(expand_);
    expandSpace_ = new QWidget(this);
    expandSpace_->setFixedSize(side, side);
    box->addWidget(expandSpace_);
    // The id is read at click time, not captured, so the handler acts on the layer the row shows
    // at that moment.
    connect(expand_, &QPushButton::clicked, this, [this] { panel_.toggleCollapsed(layerId()); });

    main_ = new LayerRowMain(this);
    setSlot(main_, "layer-row-main");
    auto* mainBox = new QHBoxLayout(main_);
    mainBox->setContentsMargins(4, 0, 4, 0);
    mainBox->setSpacing(6);
    icon_ = new RowIcon(main_);
    mainBox->addWidget(icon_);
    name_ = new ElidedLabel(main_);
    setSlot(name_, "layer-row-name");
    name_->setTextFormat(Qt::PlainText);
    name_->setMinimumWidth(20);
    // The rename field wraps the name label. A new name goes to the panel and the model, and the
    // label changes when the edited layer comes back through setView().
    rename_ = new properties::InlineRenameField(name_, QStringLiteral("Layer name"), kLayerNameMaxLength, main_);
    rename_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rename_->onRename = [this](const QString& text) { panel_.rename(layerId(), text); };
    rename_->onEditingChange = [this](bool editing) {
        editing_ = editing;
        if (!editing) {
            const QWidget* focus = QApplication::focusWidget();
            // When editing ends, focus returns to the row if nothing visible holds it or the
            // closing field still does, so keyboard use can go on. If the user has already clicked
            // another widget, its focus is left alone.
            if (!focus || !focus->isVisible() || focus == rename_->input()) main_->setFocus(Qt::OtherFocusReason);
        }
    };
    mainBox->addWidget(rename_, 1);
    badgeBox_ = new QWidget(main_);
    auto* badgeLayout = new QHBoxLayout(badgeBox_);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->setSpacing(4);
    mainBox->addWidget(badgeBox_);
    box->addWidget(main_, 1);

    main_->onPress = [this](QMouseEvent* e) { panel_.rowPressed(this, e); };
    main_->onMove = [this](QMouseEvent* e) { panel_.rowMoved(this, e); };
    main_->onRelease = [this](QMouseEvent* e) { panel_.rowReleased(this, e); };
    // Qt sends a double click in place of the second press, so no new drag is armed, and the
    // release that follows finds no drag and doesn't select again.
    main_->onDoubleClick = [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton) startRename();
    };
    main_->onKey = [this](QKeyEvent* e) { return panel_.rowKey(this, e); };
    main_->onContextMenu = [this](QPoint global) { panel_.rowContextMenu(this, global); };
    main_->onFocusLost = [this] {
        panel_.rowFocusLost(this);
        updateButtons();
    };

    lock_ = smallIconButton(this);
    lockTip_ = new Tooltip(lock_, QStringLiteral("Lock"));
    box->addWidget(lock_);
    connect(lock_, &QPushButton::clicked, this, [this] { panel_.toggleLocked(layerId()); });
    eye_ = smallIconButton(this);
    eyeTip_ = new Tooltip(eye_, QStringLiteral("Hide"));
    box->addWidget(eye_);
    connect(eye_, &QPushButton::clicked, this, [this] { panel_.toggleVisible(layerId()); });

    // Focus moving between the child widgets sends the row itself no focus event, so the row
    // listens to the whole application to keep its buttons current.
    connect(qApp, &QApplication::focusChanged, this, [this] { updateButtons(); });
}

void LayerRow::setView(const LayerRowView& view) {
    // The layer is compared by pointer, not by content, so an edit must arrive as a new layer
    // pointer to be shown. Equal views return early, which keeps a refresh of many unchanged rows
    // cheap.
    const bool same = view_.layer == view.layer && view_.depth == view.depth && view_.selected == view.selected;
    view_ = view;
    if (same) return;
    const model::Layer& layer = *view.layer;
    indent_->setFixedWidth(layerRowIndent(view.depth));

    const bool group = model::isGroup(layer);
    expand_->setVisible(group);
    expandSpace_->setVisible(!group);
    if (group) {
        const bool expanded = isLayerGroupExpanded(layer);
        expand_->setAccessibleName(layerExpandButtonName(layer));
        expand_->setIcon(glyphIcon(expanded ? Glyph::ChevronDown : Glyph::ChevronRight));
        expand_->setProperty("expanded", expanded);
        expand_->setAccessibleDescription(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    }

    main_->setAccessibleName(layerRowAccessibleName(layer));
    main_->setProperty("pressed", view.selected);
    // The icon and label classes are local to this source file, so the members are held as wider
    // types. The casts hold because the constructor creates exactly these classes.
    static_cast<RowIcon*>(icon_)->setIcon(layerTypeIcon(layer.type));
    static_cast<RowIcon*>(icon_)->setDimmed(!layer.visible);
    name_->setText(layer.name);
    static_cast<ElidedLabel*>(name_)->struck = !layer.visible;
    name_->setForegroundRole(layer.visible ? QPalette::WindowText : QPalette::PlaceholderText);
    // The strike flag is a plain field, so changing it doesn't repaint. Without this call,
    // toggling visibility under an unchanged name could leave the old line on screen.
    name_->update();

    // Badges are rebuilt from scratch. Deleting a label at once also takes it out of the layout,
    // so old and new badges don't stand side by side.
    for (QLabel* badge : badges_) delete badge;
    badges_.clear();
    for (const LayerBadge& b : layerBadges(layer)) {
        auto* badge = new QLabel(b.text, badgeBox_);
        setSlot(badge, "layer-badge");
        badge->setToolTip(b.title);
        badge->setAccessibleName(b.text);
        badge->setAccessibleDescription(b.title);
        badge->setContentsMargins(4, 0, 4, 0);
        badge->setFixedHeight(16);
        badgeBox_->layout()->addWidget(badge);
        badges_.push_back(badge);
    }
    badgeBox_->setVisible(!badges_.isEmpty());
    // The new labels have no style sheet yet, so they get their colors here and not just on a
    // palette change.
    applyColors();

    lock_->setAccessibleName(layerLockButtonName(layer));
    lock_->setIcon(outlineIcon(layer.locked ? QStringLiteral("Lock") : QStringLiteral("LockOpen")));
    lockTip_->setText(layerLockButtonTooltip(layer));
    eye_->setAccessibleName(layerVisibilityButtonName(layer));
    eye_->setIcon(outlineIcon(layer.visible ? QStringLiteral("Eye") : QStringLiteral("EyeOff")));
    eyeTip_->setText(layerVisibilityButtonTooltip(layer));
    updateButtons();
    update();
}

void LayerRow::applyColors() {
    // A palette change can arrive before the first setView(), when there is no layer yet.
    if (!view_.layer) return;
    const ThemeVariables& theme = currentTheme();
    for (QLabel* badge : badges_)
        badge->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; color: %2; "
                                            "font-size: 10px; font-weight: 500; }")
                                 .arg(theme.border.name(), theme.mutedForeground.name()));
}

void LayerRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Setting style sheets can bring on further change events. The flag stops a palette change
    // raised during applyColors() from starting it again.
    if (event->type() == QEvent::PaletteChange && !applyingColors_) {
        applyingColors_ = true;
        applyColors();
        applyingColors_ = false;
    }
}

bool LayerRow::hasFocusInside() const {
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf() is false for the widget itself, hence the separate comparison.
    return focus && (focus == this || isAncestorOf(focus));
}

void LayerRow::updateButtons() {
    if (!view_.layer) return;
    const bool show = isActive();
    for (Button* b : {lock_, eye_}) {
        // A button that reports an unusual state stays visible on an idle row. For a locked,
        // visible layer the lock stays and the eye goes; for an unlocked, hidden one it is the
        // other way round.
        const bool always = b == lock_ ? view_.layer->locked : !view_.layer->visible;
        b->setVisible(show || always);
    }
    // The focus ring is drawn by the row, so it needs a repaint even when no button changed.
    update();
}

QLineEdit* LayerRow::renameField() const { return rename_->input(); }

void LayerRow::startRename() {
    if (editing_ || !view_.layer) return;
    // Set before the field opens, so a second call made while it is opening stops at the check
    // above.
    editing_ = true;
    rename_->setValue(view_.layer->name);
    rename_->setEditing(true);
}

void LayerRow::setDropTarget(bool ring) {
    // updateDragTarget() calls this on all rows at each pointer move, so rows whose state stays
    // the same skip the repaint.
    if (dropTarget_ == ring) return;
    dropTarget_ = ring;
    setProperty("dropTarget", ring);
    update();
}

void LayerRow::setLifted(bool lifted) {
    lifted_ = lifted;
    update();
}

void LayerRow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovered_ = true;
    updateButtons();
}

void LayerRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovered_ = false;
    updateButtons();
}

void LayerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    // The inset keeps the strokes inside the widget. A 30 pixel high row gives a 27 pixel box, and
    // the 2 pixel drop ring reaches 1 pixel beyond it, which still leaves half a pixel.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QPainterPath path;
    path.addRoundedRect(box, theme.radius, theme.radius);
    // A lifted row floats over its neighbours, so it first gets an opaque background. The
    // selection color may go on top; the hover color is left out.
    if (lifted_) {
        p.fillPath(path, theme.background);
        p.setPen(QPen(theme.border, 1));
        p.drawPath(path);
    }
    if (view_.selected)
        p.fillPath(path, theme.accent);
    else if (hovered_ && !lifted_) {
        QColor hover = theme.accent;
        hover.setAlphaF(0.5);
        p.fillPath(path, hover);
    }
    // The drop ring takes precedence over the keyboard focus ring, so the two are not drawn
    // together.
    if (dropTarget_) {
        p.setPen(QPen(theme.ring, 2));
        p.drawPath(path);
    } else if (showsFocusRing(main_)) {
        p.setPen(QPen(theme.ring, 1));
        p.drawPath(path);
    }
}

// ---------------------------------------------------------------- LayersPanel

LayersPanel::LayersPanel(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "layers-panel");
    setAccessibleName(QStringLiteral("Layers panel"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto* header = new PanelHeader(QStringLiteral("Layers"), this);
    front_ = new TooltipButton(QStringLiteral("Bring to front"), shortcutOf(editor, "bring-to-front"), header);
    front_->button()->setAccessibleName(QStringLiteral("Bring to front"));
    front_->button()->setVariant(ButtonVariant::Ghost);
    front_->button()->setSize(ButtonSize::IconSm);
    front_->button()->setIcon(outlineIcon(QStringLiteral("BringToFront")));
    back_ = new TooltipButton(QStringLiteral("Send to back"), shortcutOf(editor, "send-to-back"), header);
    back_->button()->setAccessibleName(QStringLiteral("Send to back"));
    back_->button()->setVariant(ButtonVariant::Ghost);
    back_->button()->setSize(ButtonSize::IconSm);
    back_->button()->setIcon(outlineIcon(QStringLiteral("SendToBack")));
    header->addAction(front_);
    header->addAction(back_);
    box->addWidget(header);
    connect(front_, &TooltipButton::clicked, this,
            [this] { model::arrangeSelectedLayers(editor_.project(), editor_.ui(), QStringLiteral("front")); });
    connect(back_, &TooltipButton::clicked, this,
            [this] { model::arrangeSelectedLayers(editor_.project(), editor_.ui(), QStringLiteral("back")); });

    empty_ = new EmptyState(outlineIcon(QStringLiteral("Layers")), QStringLiteral("No layers yet"),
                            QStringLiteral("Text, shapes and media you add to this frame will be listed here."), this);
    box->addWidget(empty_, 1);

    content_ = new QWidget(this);
    auto* contentBox = new QVBoxLayout(content_);
    contentBox->setContentsMargins(0, 0, 0, 0);
    contentBox->setSpacing(0);
    scroll_ = new ScrollArea(content_);
    // Keeps the scroll area itself out of the Tab order; the rows take the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    list_ = new QWidget();
    list_->setAccessibleName(QStringLiteral("Layers"));
    setSlot(list_, "layers-list");
    listBox_ = new QVBoxLayout(list_);
    listBox_->setContentsMargins(6, 4, 6, 4);
    listBox_->setSpacing(1);
    // The stretch stays the last item and pushes the rows to the top. refresh() relies on this:
    // with nothing before the rows, row i has layout index i.
    listBox_->addStretch(1);
    scroll_->setContent(list_);
    contentBox->addWidget(scroll_, 1);
    hint_ = new QLabel(QStringLiteral("Drag to reorder. Top of the list is in front. Drop onto a group to put a layer "
                                      "inside it."),
                       content_);
    setSlot(hint_, "layers-hint");
    hint_->setWordWrap(true);
    hint_->setContentsMargins(12, 8, 12, 12);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    {
        QFont font = hint_->font();
        font.setPixelSize(11);
        hint_->setFont(font);
    }
    contentBox->addWidget(hint_);
    box->addWidget(content_, 1);

    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    // The anchor for range selection may name a layer from before the remount, so it is cleared
    // before the rows are rebuilt.
    editor_.remounted.connect(this, [this] {
        anchor_ = {};
        refresh();
    });
    refresh();
}

LayersPanel::~LayersPanel() = default;

// Gives null for an id without a row, so callers must check.
LayerRow* LayersPanel::rowFor(const QString& layerId) const { return rowWidgets_.value(layerId, nullptr); }

void LayersPanel::refresh() {
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    // Without an active frame the reference below needs a list that outlives the expression, so
    // one shared empty list serves.
    static const model::LayerList none;
    const model::LayerList& layers = frame ? frame->layers : none;
    rows_ = layerRowViews(layers, editor_.ui().state().selectedLayerIds);

    const bool empty = rows_.empty();
    empty_->setVisible(empty);
    content_->setVisible(!empty);
    const bool any = anyRowSelected(rows_);
    front_->setButtonEnabled(any);
    back_->setButtonEnabled(any);

    // Rows are kept per layer and updated in place, so a row that is being
    // clicked or edited survives the change it caused.
    QHash<QString, LayerRow*> kept;
    for (const LayerRowView& view : rows_) {
        // take() removes the widget from the old map, so what is left after the loop belongs to
        // layers no longer listed. With old rows a, b, c and new views a, c, d, rows a and c are
        // reused, d is created and b is left over.
        LayerRow* row = rowWidgets_.take(view.layer->id);
        if (!row) row = new LayerRow(*this, list_);
        row->setView(view);
        kept.insert(view.layer->id, row);
    }
    for (LayerRow* gone : std::as_const(rowWidgets_)) {
        listBox_->removeWidget(gone);
        gone->hide();
        // The refresh may have been started by a handler of this very row, so it is hidden now and
        // deleted once control is back in the event loop.
        gone->deleteLater();
    }
    rowWidgets_ = kept;
    // A drag can't go on without the row it moves, for example when its layer is deleted
    // meanwhile.
    if (drag_ && !rowWidgets_.contains(drag_->id)) drag_.reset();

    for (int i = 0; i < int(rows_.size()); ++i) {
        LayerRow* row = rowWidgets_.value(rows_[size_t(i)].layer->id);
        // Just the rows out of place are moved. If the layout holds a, b, c and the order is now
        // c, a, b, moving c to index 0 puts a and b right as well.
        if (listBox_->indexOf(row) != i) {
            listBox_->removeWidget(row);
            listBox_->insertWidget(i, row);
        }
        row->show();
    }
}

std::optional<QString> LayersPanel::rowAtListY(int y) const {
    if (!drag_) return std::nullopt;
    // Searches the positions recorded by beginDrag(), since the dragged row has left its own
    // place. Both edges count: a row 30 high at y 4 covers 4 to 33, the next starts at 35, and y
    // 34 in the gap gives no target. The dragged row's own place gives none either.
    for (const auto& [id, place] : drag_->places) {
        if (id == drag_->id) continue;
        if (y >= place.top() && y <= place.bottom()) return id;
    }
    return std::nullopt;
}

void LayersPanel::rowPressed(LayerRow* row, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || row->isEditing()) return;
    // A keyboard drag still running is cancelled first. Overwriting it would leave its row lifted
    // and out of place.
    if (drag_ && drag_->keyboard) endDrag(false);
    // The press arms a drag without starting it. Whether it becomes a drag or a click is settled
    // in rowMoved() or rowReleased().
    drag_ = Drag{};
    drag_->id = row->layerId();
    drag_->pressGlobal = event->globalPosition().toPoint();
}

void LayersPanel::rowContextMenu(LayerRow* row, QPoint global) {
    if (row->isEditing() || row->layerId().isEmpty()) return;
    openLayerContextMenu(editor_, row->layerId(), global, this);
}

void LayersPanel::rowMoved(LayerRow* row, QMouseEvent* event) {
    if (!drag_ || drag_->keyboard || drag_->id != row->layerId()) return;
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint now = event->globalPosition().toPoint();
    if (!drag_->active) {
        // Until the pointer has moved far enough from the press point, the gesture can still end
        // as a click.
        if (!isLayerDragStart(drag_->pressGlobal, now)) return;
        beginDrag();
    }
    // The offset is taken from the press point and added to the recorded place, so steps don't add
    // up errors. With a place at y 35, a press at 200 and the pointer now at 231, the row goes to
    // 66. It moves vertically; x stays.
    const int dy = now.y() - drag_->pressGlobal.y();
    for (const auto& [id, place] : drag_->places)
        if (id == drag_->id) row->move(place.x(), place.y() + dy);
    // The pointer chooses the target, not the edge of the moved row. It is mapped to the list's
    // coordinates because the recorded places use them.
    updateDragTarget(rowAtListY(list_->mapFromGlobal(now).y()));
}

void LayersPanel::rowReleased(LayerRow* row, QMouseEvent* event) {
    if (!drag_ || drag_->keyboard || drag_->id != row->layerId() || event->button() != Qt::LeftButton) return;
    if (drag_->active) {
        endDrag(true);
        return;
    }
    // No drag had started, so this is a click. Selecting on release rather than on press means
    // that dragging a row leaves the selection alone until the drop.
    drag_.reset();
    const Qt::KeyboardModifiers mods = event->modifiers();
    model::LayerListClick click;
    click.shift = mods.testFlag(Qt::ShiftModifier);
    click.toggle = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
    // The visible row order is passed along because a Shift click selects relative to the anchor
    // in that order.
    model::selectLayerInList(editor_.ui(), anchor_, row->layerId(), click, layerRowIds(rows_));
}

bool LayersPanel::rowKey(LayerRow* row, QKeyEvent* event) {
    if (row->isEditing()) return false;
    const int key = event->key();
    // While this row is being dragged, the keys steer the drag and each one counts as used, so
    // typing can't trigger other commands midway.
    if (drag_ && drag_->active && drag_->id == row->layerId()) {
        if (key == Qt::Key_Escape) {
            endDrag(false);
            return true;
        }
        if (!drag_->keyboard) return true;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Finds the recorded index of the current target, or of the row itself when there is
            // none. Take places a, b, c, d with b dragged: Down targets c, another Down targets d,
            // and a third stays at d. Going Up twice from d returns to b's own place, which clears
            // the target so that a drop does nothing.
            int at = 0, own = 0;
            for (int i = 0; i < int(drag_->places.size()); ++i) {
                if (drag_->places[size_t(i)].first == drag_->id) own = i;
                if (drag_->target && drag_->places[size_t(i)].first == *drag_->target) at = i;
            }
            if (!drag_->target) at = own;
            at = std::clamp(at + (key == Qt::Key_Up ? -1 : 1), 0, int(drag_->places.size()) - 1);
            const QRect place = drag_->places[size_t(at)].second;
            // The row is laid over the target's recorded place; the other rows stay where they
            // are.
            row->move(drag_->places[size_t(own)].second.x(), place.y());
            updateDragTarget(at == own ? std::nullopt : std::optional<QString>(drag_->places[size_t(at)].first));
            return true;
        }
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            endDrag(true);
            return true;
        }
        return true;
    }
    if (key == Qt::Key_F2) {
        row->startRename();
        return true;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        drag_ = Drag{};
        drag_->id = row->layerId();
        // The flag makes rowMoved() and rowReleased() ignore this drag, so stray mouse events
        // can't move or finish it.
        drag_->keyboard = true;
        beginDrag();
        return true;
    }
    return false;
}

void LayersPanel::rowFocusLost(LayerRow* row) {
    // Losing focus cancels the drag, as its keys would no longer arrive. A row being renamed is
    // exempt, since its focus has moved into the name field.
    if (drag_ && drag_->id == row->layerId() && !row->isEditing()) endDrag(false);
}

// Needs drag_ to be set with its layer id. The places are recorded before a row moves and serve as
// the fixed reference for the whole drag.
void LayersPanel::beginDrag() {
    drag_->active = true;
    drag_->places.clear();
    for (const LayerRowView& view : rows_)
        if (LayerRow* r = rowWidgets_.value(view.layer->id)) drag_->places.emplace_back(view.layer->id, r->geometry());
    if (LayerRow* row = rowFor(drag_->id)) {
        row->setLifted(true);
        // Puts the row above its siblings, so that it is painted over the rows it passes.
        row->raise();
    }
}

void LayersPanel::updateDragTarget(std::optional<QString> target) {
    if (!drag_) return;
    drag_->target = target;
    for (LayerRow* r : std::as_const(rowWidgets_)) {
        // The ring marks groups, where a drop puts the layer inside. Another layer is still kept
        // as the target, but without a ring.
        const bool ring = target && r->layerId() == *target && model::isGroup(*r->view().layer);
        r->setDropTarget(ring);
    }
}

void LayersPanel::endDrag(bool drop) {
    if (!drag_) return;
    // The drag is copied and cleared before the model is called. The drop changes the project,
    // which runs refresh(), and that must not find a drag still in progress.
    const Drag drag = *drag_;
    drag_.reset();
    for (LayerRow* r : std::as_const(rowWidgets_)) r->setDropTarget(false);
    if (LayerRow* row = rowFor(drag.id)) row->setLifted(false);
    // The dragged row was moved by hand, so the layout is made to place all rows again. On a
    // cancelled drag no model change would bring it back.
    listBox_->invalidate();
    listBox_->activate();
    // A cancelled drag, a press that didn't become a drag, or a drag without a target changes
    // nothing in the model.
    if (drop && drag.active && drag.target)
        model::dropLayerOnto(editor_.project(), editor_.ui(), drag.id, *drag.target);
}

void LayersPanel::rename(const QString& layerId, const QString& name) {
    model::renameLayer(editor_.project(), editor_.ui(), layerId, name.left(kLayerNameMaxLength));
}

void LayersPanel::toggleCollapsed(const QString& layerId) {
    const model::LayerPtr layer = model::findActiveLayer(editor_.project(), editor_.ui(), layerId);
    if (!layer) return;
    // The current expanded state is passed as the new collapsed state, which flips it: an expanded
    // group gives true and collapses.
    model::setGroupCollapsed(editor_.project(), editor_.ui(), layerId, isLayerGroupExpanded(*layer));
}

void LayersPanel::toggleLocked(const QString& layerId) {
    // The layer is looked up anew by id, so the toggle starts from the current state. If the layer
    // is gone, nothing happens.
    const model::LayerPtr layer = model::findActiveLayer(editor_.project(), editor_.ui(), layerId);
    if (layer) model::setLayerLocked(editor_.project(), editor_.ui(), layerId, !layer->locked);
}

void LayersPanel::toggleVisible(const QString& layerId) {
    const model::LayerPtr layer = model::findActiveLayer(editor_.project(), editor_.ui(), layerId);
    if (layer) model::setLayerVisible(editor_.project(), editor_.ui(), layerId, !layer->visible);
}

}  // namespace tovasco::ui
