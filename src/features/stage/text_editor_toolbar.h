#pragma once
// The small bar above the on-canvas text editor: bold, italic and underline
// of the selected characters, their colour, font family and size, and a
// button that clears their inline style. It only reports what was chosen;
// the editor applies it to the selection.

#include "document/text_layout.h"

#include <QFrame>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tovasco::ui {

class Editor;
class Select;
namespace properties {
class ColorField;
}

class TextEditorToolbar : public QFrame {
    Q_OBJECT
public:
    TextEditorToolbar(Editor& editor, QWidget* parent);
    ~TextEditorToolbar() override;

    // Shows the layer's values: its fill's base colour, family and size.
    void setLayerValues(const QString& color, const QString& family, double size);

    // The smallest and largest size the size field gives.
    static constexpr double minSize = 8;
    static constexpr double maxSize = 512;
    // The size a typed text gives: the number within [minSize, maxSize];
    // not a number: `fallback`.
    static double sizeFromText(const QString& text, double fallback);

    // A style key and its value for the range (colour, family, size).
    std::function<void(const QString& key, const model::MarkValue& value)> onStyle;
    std::function<void()> onBold, onItalic, onUnderline, onClear;

    QPushButton* boldButton() const { return bold_; }
    QPushButton* italicButton() const { return italic_; }
    QPushButton* underlineButton() const { return underline_; }
    properties::ColorField* colorField() const { return color_; }
    Select* fontSelect() const { return font_; }
    QLineEdit* sizeInput() const { return size_; }
    QPushButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void commitSize();

    QPushButton* bold_ = nullptr;
    QPushButton* italic_ = nullptr;
    QPushButton* underline_ = nullptr;
    properties::ColorField* color_ = nullptr;
    Select* font_ = nullptr;
    QLineEdit* size_ = nullptr;
    QPushButton* clear_ = nullptr;
    double layerSize_ = 36;
};

}  // namespace tovasco::ui
