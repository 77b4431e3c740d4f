/*
 * Edits a text layer in place on the stage, in a widget laid over the drawn layer. Changes in the
 * ui state or project lead to sync(), which opens, closes or repositions the box. While it is
 * open, keys, input methods, the mouse and the toolbar change only buffer_, and relayout() then
 * renders a copy of the layer with that text and derives the geometry which painting and hit
 * testing share. The document gets the text once, in commit(); cancel() drops it. Code that edits
 * the buffer calls remember() before the change and changed() after it.
 */
#include "features/stage/text_editor.h"

#include "document/layer_tree.h"
#include "document/text_commands.h"
#include "document/ui_state.h"
#include "features/stage/text_editor_toolbar.h"
#include "render/fills.h"
#include "render/text_draw.h"
#include "shell/editor.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "text/font_engine.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

using model::LayerPtr;

// Each QTransform call acts before the ones already made, so a box point is shifted by the pivot,
// scaled, turned, moved to the centre, and then zoomed and panned. With viewport x 10, zoom 2,
// centre 100, width 40, pivot 0.5 and no turn or scale, the left edge lands at (0 - 20 + 100) * 2
// + 10 = 170.
TextBoxPlacement placeTextBox(const model::Viewport& viewport, QPointF center, QPointF pivot, double rotation,
                              double scale, double width, double height) {
    TextBoxPlacement out;
    out.width = width;
    out.height = height;
    const double z = viewport.zoom > 0 ? viewport.zoom : 1;
    QTransform t;
    t.translate(viewport.x, viewport.y);
    t.scale(z, z);
    t.translate(center.x(), center.y());
    t.rotate(rotation);
    t.scale(scale, scale);
    t.translate(-pivot.x() * width, -pivot.y() * height);
    out.boxToClient = t;
    // The toolbar follows the box as laid out before its turn and scale.
    const QPointF middle = t.map(QPointF(width / 2, height / 2));
    const double left = middle.x() - width * z / 2;
    const double top = middle.y() - height * z / 2;
    // The toolbar sits 42 px above the box but at least 4 px below the workspace's top edge: a box
    // top of 30 gives 4, not -12.
    out.toolbarTopLeft = QPointF(left, std::max(4.0, top - 42));
    return out;
}

TextEditor::TextEditor(Editor& editor, QWidget* workspace)
    : QWidget(workspace), editor_(editor), workspace_(workspace) {
    setAccessibleName("Text editor");
    // The window's key handling leaves every key pressed here to the editor.
    setSlot(this, "text-editor");
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::IBeamCursor);
    hide();

    // The toolbar is a child of the workspace, not of this widget, so the editor's geometry and
    // mask do not cut it off. Focus checks must therefore test for it separately.
    toolbar_ = new TextEditorToolbar(editor, workspace);
    toolbar_->hide();
    // A press on the toolbar outside its fields leaves the focus in the text
    // (Qt would otherwise hand it to the workspace, ending the edit).
    toolbar_->setFocusPolicy(Qt::ClickFocus);
    toolbar_->setFocusProxy(this);
    toolbar_->onBold = [this] { toggle(MarkToggle::Bold); };
    toolbar_->onItalic = [this] { toggle(MarkToggle::Italic); };
    toolbar_->onUnderline = [this] { toggle(MarkToggle::Underline); };
    toolbar_->onClear = [this] { clearStyle(); };
    toolbar_->onStyle = [this](const QString& key, const model::MarkValue& value) { applyStyle(key, value); };

    blink_.setInterval(530);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        update();
    });

    connections_.push_back(editor_.ui().changed.connect([this](const model::EditorUiState&) { sync(); }));
    connections_.push_back(editor_.project().changed.connect([this](const model::ProjectPtr&) { sync(); }));
    connections_.push_back(editor_.theme().changed.connect([this] {
        update();
        toolbar_->update();
    }));
    // Watches focus across the whole application, because the widget that receives it decides
    // whether the edit ends.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    // Picks up a text edit that is already under way when the editor is created.
    sync();
}

TextEditor::~TextEditor() {
    // Cut before the members go: the base destructors can still move the focus, and focusMoved()
    // would then read destroyed state.
    disconnect(focusWatch_);
    connections_.clear();
}

QString TextEditor::html() const { return marksToHtml(buffer_.text(), buffer_.marks()); }

// Looks the layer up afresh on each call instead of trusting layer_, which may be an outdated
// copy. The result is null when no text is being edited, there is no active frame, or the id no
// longer leads to a text layer; `ancestors` is filled only on success.
LayerPtr TextEditor::currentLayer(std::vector<LayerPtr>* ancestors) const {
    const auto& id = editor_.ui().state().editingTextId;
    if (!id) return nullptr;
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    if (!frame) return nullptr;
    const auto location = model::findLayerLocation(frame->layers, *id);
    if (!location || !location->layer || location->layer->type != model::LayerType::Text) return nullptr;
    if (ancestors) *ancestors = location->ancestors;
    return location->layer;
}

void TextEditor::sync() {
    const LayerPtr layer = currentLayer();
    if (!layer) {
        // The layer is gone or the edit was ended elsewhere, so the box closes without writing its
        // text.
        if (isOpen()) close();
        return;
    }
    // Another layer, or its text's length changed from outside: the box is filled again.
    if (!isOpen() || *layerId_ != layer->id || int(layer->text.size()) != openedLength_) {
        open(layer->id);
        return;
    }
    // Still the same edit, for example after a pan or zoom: the buffer, selection and undo steps
    // are kept and only the placement is worked out again.
    relayout();
}

// Opens only the layer that the ui state names as being edited; any other id is ignored.
void TextEditor::open(const QString& layerId) {
    const LayerPtr layer = currentLayer();
    if (!layer || layer->id != layerId) return;
    layerId_ = layerId;
    ended_ = false;
    preedit_.clear();
    column_.reset();
    // The box is filled from the HTML form of the layer's text and marks.
    const TextWithMarks content =
        htmlToMarks(marksToHtml(layer->text, layer->marks.value_or(std::vector<model::TextMark>{})));
    buffer_ = TextEditBuffer(content.text, content.marks);
    // With everything selected, the first typed character replaces the whole text.
    buffer_.selectAll();
    undo_.clear();
    redo_.clear();
    typingRun_ = false;
    // This is the length in the document, not in the buffer. Typing leaves the document alone
    // until the commit, so sync() does not take the user's own typing for an outside change.
    openedLength_ = int(layer->text.size());
    layer_.reset();
    toolbar_->setLayerValues(engine::fillBaseColor(layer->fill), layer->font.family, layer->font.size);
    relayout();
    show();
    raise();
    toolbar_->show();
    toolbar_->raise();
    setFocus(Qt::OtherFocusReason);
    caretShown_ = true;
    blink_.start();
}

void TextEditor::close() {
    layerId_.reset();
    layer_.reset();
    preedit_.clear();
    dragging_ = false;
    blink_.stop();
    // Must be read before hide(), which takes the focus away from a hidden widget. The workspace
    // gets the focus only if the editor or its toolbar held it, so focus that has moved elsewhere
    // is not pulled back.
    const bool hadFocus = hasFocus() || (toolbar_ && toolbar_->isAncestorOf(QApplication::focusWidget()));
    hide();
    toolbar_->hide();
    if (hadFocus && workspace_) workspace_->setFocus(Qt::OtherFocusReason);
}

// Everything that depends on the text, layer or viewport is rebuilt here: the laid-out node, the
// transforms, the widget's bounds and mask, and the toolbar's place. It works on copies of the
// buffer and layer, so neither the document nor the undo history changes.
void TextEditor::relayout() {
    std::vector<LayerPtr> ancestors;
    const LayerPtr layer = currentLayer(&ancestors);
    if (!layer) return;
    layer_ = layer;

    // What is shown: the text with the input method's unfinished text in place of the selection.
    TextEditBuffer shown = buffer_;
    if (!preedit_.isEmpty()) shown.insert(preedit_);
    model::Layer edited = *layer;
    edited.text = shown.text();
    edited.marks = shown.marks().empty() ? std::nullopt : std::optional(shown.marks());
    model::fitTextBox(edited, layer->width);
    engine::RenderOptions options;
    options.designOnly = true;
    node_ = engine::RenderNode{};
    for (const engine::RenderNode& n :
         engine::renderNodesForLayers({std::make_shared<const model::Layer>(edited)}, options))
        if (n.kind == engine::RenderKind::Text) node_ = n;
    // When rendering yields no text node with a layout, the text is laid out directly, so that the
    // caret and hit testing still have lines to work with.
    if (!node_.layout) {
        node_.layout = model::layoutText(edited);
        node_.width = edited.width;
        node_.height = node_.layout->height;
        node_.centerX = edited.x + edited.width / 2;
        node_.centerY = edited.y + edited.height / 2;
    }

    // The layer's transform through its groups, taken with the drawn box.
    model::Layer box = edited;
    // The node's centre marks its pivot, so the top-left corner is found by going back: centre
    // 100, pivot 0.5 and width 40 give 80.
    box.x = node_.centerX - node_.pivotX * node_.width;
    box.y = node_.centerY - node_.pivotY * node_.height;
    box.width = std::max(1.0, node_.width);
    box.height = node_.height;
    const model::LayerTransform world = model::layerWorldTransform(box, ancestors);
    placement_ = placeTextBox(editor_.ui().state().viewport, QPointF(world.center.x, world.center.y),
                              QPointF(node_.pivotX, node_.pivotY), world.rotation, world.scale, box.width, box.height);

    // The 2 extra units leave room for a caret at the right edge, and the 3 px border for smoothed
    // edges.
    const QRect area = placement_.boxToClient.mapRect(QRectF(0, 0, box.width + 2, box.height))
                           .adjusted(-3, -3, 3, 3)
                           .toAlignedRect();
    setGeometry(area);
    // The placement maps into the workspace, while painting and mouse events count from the
    // widget's own corner, so that corner is subtracted. Painting, hit testing and the input
    // method's caret rectangle all use this one transform.
    boxToWidget_ = placement_.boxToClient * QTransform::fromTranslate(-area.x(), -area.y());
    // Only the turned box takes the pointer, not the corners of its bounds.
    const double m = 4 / std::max(1e-6, std::sqrt(std::abs(boxToWidget_.determinant())));  // 4 px in box units
    setMask(QRegion(
        boxToWidget_.map(QPolygonF(QRectF(-m, -m, box.width + 2 + 2 * m, box.height + 2 * m))).toPolygon()));

    toolbar_->adjustSize();
    // Kept 4 px inside the workspace's sides. The inner maximum keeps the upper limit from falling
    // below the lower one, which std::clamp requires, when the workspace is narrower than the
    // toolbar.
    QPointF at = placement_.toolbarTopLeft;
    if (workspace_)
        at.setX(std::clamp(at.x(), 4.0, std::max(4.0, double(workspace_->width() - toolbar_->width() - 4))));
    toolbar_->move(at.toPoint());
    update();
    // Tells the input method that the caret and text have moved, so its candidate window can
    // follow.
    if (QInputMethod* im = QGuiApplication::inputMethod(); hasFocus() && im)
        im->update(Qt::ImCursorRectangle | Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition);
}

// Shows the caret at once and restarts the timer, so the caret stays solid during typing instead
// of vanishing in the middle of a blink.
void TextEditor::changed() {
    caretShown_ = true;
    if (blink_.isActive()) blink_.start();
    relayout();
}

// ---------------------------------------------------------------- ending

void TextEditor::commit() {
    // ended_ lets only the first commit() or cancel() through. Closing moves the focus, which
    // calls focusMoved() and would otherwise commit a second time.
    if (!isOpen() || ended_) return;
    ended_ = true;
    // Copied because close() empties layerId_, and changes made by the commit can reach close()
    // through sync(). For the same reason isOpen() is asked again at the end.
    const QString id = *layerId_;
    // Text the input method has not finished is visible in the box, so it is kept as part of the
    // result.
    if (!preedit_.isEmpty()) {
        buffer_.insert(preedit_);
        preedit_.clear();
    }
    model::commitTextEdit(editor_.project(), editor_.ui(), id, buffer_.text(), buffer_.marks());
    if (isOpen()) close();
}

void TextEditor::cancel() {
    if (!isOpen() || ended_) return;
    ended_ = true;
    // Only the ui state is passed on, not the project, so the buffer's changes are dropped.
    model::cancelTextEdit(editor_.ui(), *layerId_);
    if (isOpen()) close();
}

void TextEditor::focusMoved(QWidget* now) {
    // Focus leaving the box (not into the toolbar or its popups) ends the edit.
    if (!isOpen() || ended_ || !now || ownsWidget(now)) return;
    commit();
}

// Climbs the parent chain. A popup is a window of its own but still has a parent widget, so one
// opened from the toolbar leads back to it.
bool TextEditor::ownsWidget(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == this || w == toolbar_) return true;
    return false;
}

// ---------------------------------------------------------------- styling

void TextEditor::toggle(MarkToggle which) {
    // Without a selection there is nothing to style, and no undo step is recorded.
    if (!isOpen() || !layer_ || !buffer_.hasSelection()) return;
    remember(false);
    buffer_.setMarks(
        toggleMark(buffer_.marks(), layer_->font, buffer_.selectionStart(), buffer_.selectionEnd(), which));
    changed();
    refocus();
}

void TextEditor::applyStyle(const QString& key, const model::MarkValue& value) {
    if (!isOpen() || !buffer_.hasSelection()) return;
    if (key == u"family")
        if (const auto* family = std::get_if<QString>(&value)) {
            // The font is loaded and the cached layouts are dropped before changed() lays the text
            // out, so that no measurement made without this font is reused.
            engine::loadFont(*family);
            model::clearTextLayoutCache();
        }
    remember(false);
    buffer_.setMarks(
        model::setMarkStyle(buffer_.marks(), buffer_.selectionStart(), buffer_.selectionEnd(), key, value));
    changed();
    refocus();
}

void TextEditor::clearStyle() {
    if (!isOpen() || !buffer_.hasSelection()) return;
    remember(false);
    buffer_.setMarks(clearInlineStyle(buffer_.marks(), buffer_.selectionStart(), buffer_.selectionEnd()));
    changed();
    refocus();
}

void TextEditor::refocus() {
    if (!QApplication::activePopupWidget()) return setFocus(Qt::OtherFocusReason);
    // A list that is closing takes the focus back once it has gone; an open
    // colour popover keeps it while the person goes on picking.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the edit may have ended, or another popup opened, before the timer
        // fires.
        if (isOpen() && !ended_ && !QApplication::activePopupWidget()) setFocus(Qt::OtherFocusReason);
    });
}

// Any selection made here forgets the column kept for Up and Down.
void TextEditor::selectRange(int anchor, int caret) {
    buffer_.setSelection(anchor, caret);
    column_.reset();
    changed();
}

// ---------------------------------------------------------------- keys and input methods

bool TextEditor::event(QEvent* e) {
    // No shortcut of the window fires while typing here.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting makes Qt deliver the key as an ordinary press, so keyPressEvent() handles
        // Ctrl+B, Ctrl+Z and the others itself.
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

// Tab must not move the focus, as that would commit the edit. It reaches keyPressEvent() instead,
// where the control character check drops it.
bool TextEditor::focusNextPrevChild(bool) { return false; }

// Stores the whole buffer as it is now, so it must run before the change. Typing a, b, c stores
// only the state before a, and one undo removes all three. The early return can leave redo_ alone:
// undo() and redo() end the typing run, so during a run redo_ is already empty.
void TextEditor::remember(bool typing) {
    // Characters typed one after another are undone together.
    if (typing && typingRun_ && !undo_.empty()) return;
    undo_.push_back(buffer_);
    // The oldest step is dropped once the limit is passed.
    if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
    redo_.clear();
    typingRun_ = typing;
}

// The current buffer moves to redo_ before the last stored one replaces it. Ending the typing run
// makes the next character start a new step.
void TextEditor::undo() {
    typingRun_ = false;
    if (undo_.empty()) return;
    redo_.push_back(buffer_);
    buffer_ = undo_.back();
    undo_.pop_back();
    column_.reset();
    changed();
}

void TextEditor::redo() {
    typingRun_ = false;
    if (redo_.empty()) return;
    undo_.push_back(buffer_);
    buffer_ = redo_.back();
    redo_.pop_back();
    column_.reset();
    changed();
}

// Moving the caret ends the typing run, so text typed at the new place is undone separately. Only
// Up and Down pass keepColumn.
void TextEditor::moveTo(int position, bool extend, bool keepColumn) {
    typingRun_ = false;
    if (!keepColumn) column_.reset();
    buffer_.moveCaret(position, extend);
    changed();
}

// Keys are accepted even when nothing is done with them, so they do not travel on to the
// workspace. Keys that end the edit come first, then the Ctrl commands, then movement and
// deletion; what remains is treated as typed text.
void TextEditor::keyPressEvent(QKeyEvent* e) {
    e->accept();
    if (!isOpen() || ended_) return;
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int key = e->key();
    const int length = int(buffer_.text().size());
    const model::TextLayout* layout = node_.layout.get();

    if (key == Qt::Key_Escape) return cancel();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctrl) return commit();
    if (ctrl && !mods.testFlag(Qt::AltModifier)) {
        switch (key) {
        case Qt::Key_B: return toggle(MarkToggle::Bold);
        case Qt::Key_I: return toggle(MarkToggle::Italic);
        case Qt::Key_U: return toggle(MarkToggle::Underline);
        case Qt::Key_A: return selectRange(0, length);
        case Qt::Key_C: return copy();
        case Qt::Key_X:
            // Cutting without a selection must neither empty the clipboard nor record an undo
            // step.
            if (!buffer_.hasSelection()) return;
            copy();
            remember(false);
            // An insert takes the place of the selection, so inserting nothing deletes it.
            buffer_.insert({});
            column_.reset();
            return changed();
        case Qt::Key_V: return paste();
        case Qt::Key_Z: return shift ? redo() : undo();
        case Qt::Key_Y: return redo();
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Left:
        // A plain arrow key with a selection goes to the selection's edge instead of one character
        // beyond the caret.
        if (buffer_.hasSelection() && !shift) return moveTo(buffer_.selectionStart(), false);
        return moveTo(ctrl ? buffer_.previousWord(buffer_.caret()) : buffer_.previousCharacter(buffer_.caret()), shift);
    case Qt::Key_Right:
        if (buffer_.hasSelection() && !shift) return moveTo(buffer_.selectionEnd(), false);
        return moveTo(ctrl ? buffer_.nextWord(buffer_.caret()) : buffer_.nextCharacter(buffer_.caret()), shift);
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!layout) return;
        // The first vertical move fixes the x to aim for and later ones reuse it. A caret at x 80
        // that passes through a line only 30 wide comes back to 80 on the next long line.
        if (!column_) column_ = caretSpot(*layout, buffer_.caret()).x;
        const int to = positionOnLine(*layout, buffer_.caret(), key == Qt::Key_Up ? -1 : 1, *column_, length);
        return moveTo(to, shift, true);
    }
    case Qt::Key_Home:
        // Home and End stay on the laid-out line, which may be part of a wrapped paragraph; with
        // Ctrl, or without a layout, they go to the ends of the text.
        if (ctrl || !layout) return moveTo(0, shift);
        return moveTo(lineBounds(*layout, buffer_.caret(), length).first, shift);
    case Qt::Key_End:
        if (ctrl || !layout) return moveTo(length, shift);
        return moveTo(lineBounds(*layout, buffer_.caret(), length).second, shift);
    case Qt::Key_Backspace:
        // Each deletion is an undo step of its own and ends the typing run.
        remember(false);
        buffer_.deleteBackward(ctrl);
        column_.reset();
        return changed();
    case Qt::Key_Delete:
        remember(false);
        buffer_.deleteForward(ctrl);
        column_.reset();
        return changed();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        remember(false);
        buffer_.insert(QStringLiteral("\n"));
        column_.reset();
        return changed();
    default: break;
    }
    if (ctrl || mods.testFlag(Qt::MetaModifier)) return;
    const QString text = e->text();
    if (text.isEmpty()) return;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control) return;
    // Up to two units count as one typed character, since characters outside the basic plane take
    // a surrogate pair. Longer text, or text that replaces a selection, gets its own undo step.
    remember(text.size() <= 2 && !buffer_.hasSelection());
    buffer_.insert(text);
    column_.reset();
    changed();
}

void TextEditor::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
    if (!isOpen() || ended_) return;
    if (e->replacementLength() > 0 || e->replacementStart() != 0) {
        // The replacement range counts from the caret: caret 5, start -2 and length 2 select 3 to
        // 5. Clamping keeps it inside the text, and the insert below then overwrites it.
        const int from = std::clamp(buffer_.caret() + e->replacementStart(), 0, int(buffer_.text().size()));
        const int to = std::clamp(from + e->replacementLength(), from, int(buffer_.text().size()));
        buffer_.setSelection(from, to);
    }
    // Only committed text enters the buffer and the undo history; unfinished text stays in
    // preedit_ and is merged in for display.
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        remember(false);
        buffer_.insert(e->commitString());
    }
    preedit_ = e->preeditString();
    // The caret stands at the end of the unfinished text unless the input method names another
    // place.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, int(preedit_.size()));
    column_.reset();
    changed();
}

QVariant TextEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled: return isOpen();
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
        if (!node_.layout) return QRect();
        // The rectangle includes the unfinished text, so the candidate window sits at the visible
        // caret. The surrounding text and positions below come from buffer_ and leave it out.
        const CaretSpot spot = caretSpot(*node_.layout, shownCaret());
        return boxToWidget_.mapRect(QRectF(spot.x, spot.top, 1, spot.height)).toAlignedRect();
    }
    case Qt::ImSurroundingText: return buffer_.text();
    case Qt::ImCursorPosition: return buffer_.caret();
    case Qt::ImAnchorPosition: return buffer_.anchor();
    case Qt::ImCurrentSelection: return buffer_.selectedText();
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QWidget::inputMethodQuery(query);
    }
}

void TextEditor::copy() const {
    if (!buffer_.hasSelection()) return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(buffer_.selectedText());
}

void TextEditor::paste() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    // Only the plain text of the clipboard comes in.
    QString text = clipboard->text();
    // Pairs go first; otherwise the \r of a \r\n would become a line break of its own and each
    // line would end twice.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (text.isEmpty()) return;
    remember(false);
    buffer_.insert(text);
    column_.reset();
    changed();
}

// ---------------------------------------------------------------- mouse and focus

int TextEditor::shownCaret() const {
    // Unfinished text stands where the selection began: a selection starting at 4 with the input
    // method's cursor at 2 shows the caret at 6.
    return preedit_.isEmpty() ? buffer_.caret() : buffer_.selectionStart() + preeditCursor_;
}

int TextEditor::positionAtWidget(QPointF point) const {
    if (!node_.layout) return 0;
    // Goes back from widget pixels to box units, so a click hits the right character on a turned
    // or scaled box as well.
    const QPointF at = boxToWidget_.inverted().map(point);
    return positionAt(*node_.layout, at.x(), at.y(), int(buffer_.text().size()));
}

void TextEditor::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (!isOpen() || e->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    // With Shift the old anchor stays and the selection grows to the pointer; without it the press
    // sets a new anchor, from which a drag then extends.
    moveTo(positionAtWidget(e->position()), e->modifiers().testFlag(Qt::ShiftModifier));
}

void TextEditor::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (dragging_ && e->buttons().testFlag(Qt::LeftButton)) moveTo(positionAtWidget(e->position()), true);
}

void TextEditor::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    dragging_ = false;
}

void TextEditor::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    if (!isOpen() || e->button() != Qt::LeftButton) return;
    // The word under the pointer (or the one after a blank).
    const int end = buffer_.nextWord(positionAtWidget(e->position()));
    // The anchor is the word's start and the caret its end. dragging_ was cleared by the first
    // release, so small pointer moves before the second one do not change the selection.
    selectRange(buffer_.previousWord(end), end);
}

void TextEditor::focusInEvent(QFocusEvent* e) {
    caretShown_ = true;
    if (isOpen()) blink_.start();
    update();
    QWidget::focusInEvent(e);
}

void TextEditor::focusOutEvent(QFocusEvent* e) {
    // Losing the focus stops a drag but does not end the edit here; focusMoved() decides that, as
    // it knows where the focus went.
    dragging_ = false;
    update();
    QWidget::focusOutEvent(e);
}

// ---------------------------------------------------------------- drawing

void TextEditor::paintEvent(QPaintEvent*) {
    if (!isOpen() || !node_.layout) return;
    const model::TextLayout& layout = *node_.layout;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on everything is drawn in box units, so the layout's rectangles and caret
    // positions can be used directly.
    p.setTransform(boxToWidget_);
    const ThemeVariables& theme = currentTheme();

    // No highlight while there is unfinished text, because that text is shown in place of the
    // selection.
    if (preedit_.isEmpty() && buffer_.hasSelection()) {
        QColor highlight = theme.ring;
        // The highlight stays visible but fainter while the focus is elsewhere, such as in a
        // toolbar field.
        highlight.setAlphaF(hasFocus() ? 0.35 : 0.22);
        for (const QRectF& r : selectionRects(layout, buffer_.selectionStart(), buffer_.selectionEnd()))
            p.fillRect(r, highlight);
    }

    const double zoom = editor_.ui().state().viewport.zoom;
    const double scale = std::max(1e-6, std::sqrt(std::abs(boxToWidget_.determinant())));
    // The layer's opacity applies to its text only; the highlight and caret stay readable on a
    // faint layer.
    p.save();
    p.setOpacity(std::clamp(layer_ ? layer_->opacity : 1.0, 0.0, 1.0));
    engine::drawTextNode(p, node_, devicePixelRatioF() * (zoom > 0 ? zoom : 1));
    p.restore();

    const QColor caretColor(layer_ ? engine::fillBaseColor(layer_->fill) : QString("#000000"));
    if (!preedit_.isEmpty()) {
        // The input method's unfinished text is underlined.
        const int from = buffer_.selectionStart();
        for (const QRectF& r : selectionRects(layout, from, from + int(preedit_.size())))
            p.fillRect(QRectF(r.left(), r.bottom() - 1.5 / scale, r.width(), 1.5 / scale), caretColor);
    }
    // The caret is hidden while a range is selected, except when unfinished text has taken the
    // range's place.
    if (hasFocus() && caretShown_ && (!buffer_.hasSelection() || !preedit_.isEmpty())) {
        const CaretSpot spot = caretSpot(layout, shownCaret());
        const double w = 1.5 / scale;
        p.fillRect(QRectF(spot.x - w / 2, spot.top, w, spot.height), caretColor);
    }
}

}  // namespace tovasco::ui
