#pragma once
// The on-canvas text editor: while the UI state names a text layer of the
// active frame as the one being edited, an editable box lies exactly over
// that layer (at the stage's zoom, with the layer's rotation and scale) and
// draws the text being typed with the renderer's own text drawing, with a
// caret, a selection and input methods; a small toolbar above it styles the
// selected characters. Escape cancels, Ctrl+Enter or focus leaving the box
// (not into the toolbar) commits: one undo step, or removal of a layer left
// blank. Every key pressed in the box stays in it.

#include "base/signal.h"
#include "document/records.h"
#include "document/ui_state.h"
#include "features/stage/text_marks.h"
#include "render/render_list.h"

#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <optional>
#include <vector>

namespace tovasco::ui {

class Editor;
class TextEditorToolbar;

// Where the box and its toolbar sit in the workspace.
struct TextBoxPlacement {
    QTransform boxToClient;  // box coordinates (0..width, 0..height) to the workspace
    double width = 1;        // the box in text units
    double height = 1;
    QPointF toolbarTopLeft;  // the toolbar's place
};

// The placement of a text box of `width` × `height` whose pivot sits at the
// given frame-space centre (fractions `pivot` of the box), turned by
// `rotation` degrees and scaled by `scale`, on a stage at `viewport`; the
// toolbar goes to the box's left, 42 px above its top and never less than
// 4 px from the workspace's top.
TextBoxPlacement placeTextBox(const model::Viewport& viewport, QPointF center, QPointF pivot, double rotation,
                              double scale, double width, double height);

class TextEditor : public QWidget {
    Q_OBJECT
public:
    // Lives in the canvas workspace, shown only while editing.
    TextEditor(Editor& editor, QWidget* workspace);
    ~TextEditor() override;

    bool isOpen() const { return layerId_.has_value(); }
    const std::optional<QString>& layerId() const { return layerId_; }
    const TextEditBuffer& buffer() const { return buffer_; }
    TextEditorToolbar* toolbar() const { return toolbar_; }
    const TextBoxPlacement& placement() const { return placement_; }
    // The text node the box draws (the layer with the text being typed).
    const engine::RenderNode& node() const { return node_; }
    // The box's content as HTML, one styled span per run.
    QString html() const;

    // Ends the edit, writing the text and marks back (only the first of
    // commit and cancel counts).
    void commit();
    void cancel();
    // Styles the selection; a collapsed selection does nothing.
    void toggle(MarkToggle toggle);
    void applyStyle(const QString& key, const model::MarkValue& value);
    void clearStyle();
    void selectRange(int anchor, int caret);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void sync();
    void open(const QString& layerId);
    void close();
    void relayout();
    void changed();
    void refocus();
    void focusMoved(QWidget* now);
    bool ownsWidget(const QWidget* widget) const;
    model::LayerPtr currentLayer(std::vector<model::LayerPtr>* ancestors = nullptr) const;
    int positionAtWidget(QPointF point) const;
    // Where the caret shows: in the input method's unfinished text while there is some.
    int shownCaret() const;
    void moveTo(int position, bool extend, bool keepColumn = false);
    void paste();
    void copy() const;
    // The box's own undo of typing and styling (Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y).
    void remember(bool typing);
    void undo();
    void redo();

    Editor& editor_;
    QPointer<QWidget> workspace_;
    TextEditorToolbar* toolbar_ = nullptr;
    std::optional<QString> layerId_;
    model::LayerPtr layer_;  // the layer as it was last laid out
    int openedLength_ = 0;
    bool ended_ = false;
    TextEditBuffer buffer_;
    static constexpr size_t kUndoLimit = 200;
    std::vector<TextEditBuffer> undo_;
    std::vector<TextEditBuffer> redo_;
    bool typingRun_ = false;
    QString preedit_;
    int preeditCursor_ = 0;
    std::optional<double> column_;  // x kept by up and down
    bool dragging_ = false;
    bool caretShown_ = true;
    QTimer blink_;

    engine::RenderNode node_;
    TextBoxPlacement placement_;
    QTransform boxToWidget_;
    std::vector<base::Connection> connections_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace tovasco::ui
