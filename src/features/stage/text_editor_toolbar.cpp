/*
 * Lays out one row of controls in the constructor and turns what the user does with them into
 * calls of the public callbacks, so the text itself is never touched here. The callbacks are
 * looked up when a control fires: they may be set after construction, and an unset one makes its
 * control do nothing. Values flow the other way through setLayerValues, which fills the colour,
 * font and size controls and keeps the size as the fallback for unreadable input. The size field
 * has two commit signals, and its modified flag decides whether the second one counts.
 */
#include "features/stage/text_editor_toolbar.h"

#include "base/numbers.h"
#include "document/font_catalogue.h"
#include "features/properties/color_field.h"
#include "features/properties/control_context.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"
#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

namespace {

QPushButton* toolButton(QWidget* parent, QHBoxLayout* row, const QString& glyph, const QString& name,
                        const QString& hint) {
    auto* b = new Button(glyph, ButtonVariant::Ghost, ButtonSize::IconSm, parent);
    b->setAccessibleName(name);
    // Pressing a button leaves the focus in the text.
    b->setFocusPolicy(Qt::NoFocus);
    new Tooltip(b, platformShortcutText(hint));
    row->addWidget(b);
    return b;
}

// The frame draws no line itself. paintEvent finds it by this object name and fills its geometry,
// so the name here and the one searched there must stay the same.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedSize(1, 20);
    line->setObjectName("text-toolbar-divider");
    return line;
}

}  // namespace

TextEditorToolbar::TextEditorToolbar(Editor& editor, QWidget* parent) : QFrame(parent) {
    setAccessibleName("Text style");
    setObjectName("text-editor-toolbar");
    // paintEvent fills only a rounded shape, so the corners outside it have to let the canvas show
    // through.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);

    // Each letter shows what its button does.
    bold_ = toolButton(this, row, "B", "Bold", "Bold (Ctrl+B)");
    bold_->setStyleSheet("font-weight: 700;");
    italic_ = toolButton(this, row, "I", "Italic", "Italic (Ctrl+I)");
    italic_->setStyleSheet("font-style: italic;");
    underline_ = toolButton(this, row, "U", "Underline", "Underline (Ctrl+U)");
    underline_->setStyleSheet("text-decoration: underline;");
    connect(bold_, &QPushButton::clicked, this, [this] {
        if (onBold) onBold();
    });
    connect(italic_, &QPushButton::clicked, this, [this] {
        if (onItalic) onItalic();
    });
    connect(underline_, &QPushButton::clicked, this, [this] {
        if (onUnderline) onUnderline();
    });
    row->addSpacing(4);
    row->addWidget(divider(this));
    row->addSpacing(4);

    color_ = new properties::ColorField(properties::controlContext(editor), this);
    color_->setAriaLabel("Text color");
    color_->setFieldWidth(112);
    color_->onChange = [this](const QString& color) {
        if (onStyle) onStyle("color", color);
    };
    row->addWidget(color_);

    font_ = new Select(this);
    font_->setSize(SelectSize::Sm);
    font_->setAccessibleName("Text font");
    font_->setFixedWidth(150);
    // An empty value names no family and is not passed on.
    connect(font_, &Select::valueChanged, this, [this](const QString& family) {
        if (onStyle && !family.isEmpty()) onStyle("family", family);
    });
    row->addWidget(font_);

    size_ = new QLineEdit(this);
    setSlot(size_, "input");
    size_->setAccessibleName("Text size");
    size_->setToolTip("Text size");
    size_->setFixedWidth(52);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Return emits returnPressed and then editingFinished. commitSize clears the modified flag in
    // the first, so the second does not apply the size again. Return on an untouched field still
    // applies the shown size, while focus merely passing through the field applies nothing.
    connect(size_, &QLineEdit::returnPressed, this, [this] { commitSize(); });
    connect(size_, &QLineEdit::editingFinished, this, [this] {
        if (size_->isModified()) commitSize();
    });
    row->addWidget(size_);

    row->addSpacing(4);
    row->addWidget(divider(this));
    row->addSpacing(4);
    clear_ = toolButton(this, row, QString::fromUtf8("\u00d7"), "Clear inline style", "Clear inline style");
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (onClear) onClear();
    });
    adjustSize();
}

TextEditorToolbar::~TextEditorToolbar() = default;

// Empty text, words, zero, "inf" and "nan" give the fallback, which is returned as it is, without
// clamping. Other numbers are clamped: "4" and "-5" give 8, "900" gives 512.
double TextEditorToolbar::sizeFromText(const QString& text, double fallback) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v == 0) return fallback;
    return std::clamp(v, minSize, maxSize);
}

void TextEditorToolbar::setLayerValues(const QString& color, const QString& family, double size) {
    layerSize_ = size;
    color_->setValue(color);
    // Every usable family, imported ones included, as they stand now.
    font_->clearItems();
    for (const model::FontFamilyInfo& info : model::fontFamilies()) font_->addItem(info.family, info.family);
    // A layer may name a family the catalogue lacks; it gets an entry of its own so that the
    // select has something to show for it.
    if (font_->findData(family) < 0) font_->addItem(family, family);
    font_->setValue(family);
    size_->setText(base::formatNumberQ(size));
    size_->setModified(false);
}

// Writes the accepted number back, so a typed "4" turns into "8" in the field. The flag is cleared
// before onStyle runs: should the handler move the focus, editingFinished finds nothing left to
// commit.
void TextEditorToolbar::commitSize() {
    const double size = sizeFromText(size_->text(), layerSize_);
    size_->setText(base::formatNumberQ(size));
    size_->setModified(false);
    if (onStyle) onStyle("size", size);
}

void TextEditorToolbar::paintEvent(QPaintEvent*) {
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel border on pixel centres, which keeps its straight
    // edges sharp.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius + 2, theme.radius + 2);
    p.fillPath(shape, theme.popover);
    p.setPen(QPen(theme.border, 1));
    p.drawPath(shape);
    // The dividers are direct children, so their geometry is already in this widget's coordinates.
    for (QFrame* line : findChildren<QFrame*>("text-toolbar-divider"))
        p.fillRect(line->geometry(), theme.border);
}

}  // namespace tovasco::ui
