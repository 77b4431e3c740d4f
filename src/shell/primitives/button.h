#pragma once
// Button and ButtonGroup: the editor's push buttons in their variants and
// sizes. A disabled button is drawn at half opacity; a pressed one moves down
// one pixel unless it opens a popup.

#include <QIcon>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;

namespace tovasco::ui {

enum class ButtonVariant { Default, Outline, Secondary, Ghost, Destructive, Link };
enum class ButtonSize { Default, Xs, Sm, Lg, Icon, IconXs, IconSm, IconLg };
enum class IconPosition { Leading, Trailing };

QString buttonVariantName(ButtonVariant variant);
QString buttonSizeName(ButtonSize size);
// Height in pixels (also the width of the square icon sizes).
int buttonHeight(ButtonSize size);
bool isIconSize(ButtonSize size);

class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(const QString& text = QString(), QWidget* parent = nullptr);
    Button(const QString& text, ButtonVariant variant, ButtonSize size = ButtonSize::Default,
           QWidget* parent = nullptr);

    void setVariant(ButtonVariant variant);
    ButtonVariant variant() const { return variant_; }
    void setSize(ButtonSize size);
    ButtonSize buttonSize() const { return size_; }

    // An icon before (default) or after the text.
    void setIcon(const QIcon& icon, IconPosition position = IconPosition::Leading);
    IconPosition iconPosition() const { return iconPosition_; }

    // A button that opens a popup (menu, popover, select) doesn't move when pressed.
    void setOpensPopup(bool opens) { opensPopup_ = opens; }
    bool opensPopup() const { return opensPopup_ || menu() || property("opensPopup").toBool(); }

    // Opacity it is painted with: 0.5 while disabled, else 1.
    double paintOpacity() const;
    // The colour of its text and glyph icons in the current theme.
    QColor foregroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonVariant variant_ = ButtonVariant::Default;
    ButtonSize size_ = ButtonSize::Default;
    IconPosition iconPosition_ = IconPosition::Leading;
    bool opensPopup_ = false;
};

// A row of joined buttons (role "group"): inner corners are square.
class ButtonGroup : public QWidget {
    Q_OBJECT
public:
    explicit ButtonGroup(QWidget* parent = nullptr);
    void addButton(QPushButton* button);
    QList<QPushButton*> buttons() const { return buttons_; }

private:
    void updatePositions();
    QHBoxLayout* layout_;
    QList<QPushButton*> buttons_;
};

}  // namespace tovasco::ui
