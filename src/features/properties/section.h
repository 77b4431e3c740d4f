#pragma once
// PropertiesSection: a collapsible inspector section whose collapsed state is
// kept in local storage under its title (every section with one title shares
// it). FieldGrid lays fields out in two equal columns; HintText is a small
// muted caption. InlineRenameField swaps what it shows for a text input while
// a name is edited.

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QStackedLayout;

namespace tovasco::engine {
class LocalStorage;
}

namespace tovasco::ui::properties {

// "tovasco-properties-section:" and the title in lower case.
QString sectionStorageKey(const QString& title);

// The header of a panel shown in place of the properties: a "Back to
// properties" button that calls `back`, a title and a muted line under it.
struct BackHeader {
    QHBoxLayout* row;
    QLabel* title;
    QLabel* subtitle;
};
BackHeader makeBackHeader(QWidget* owner, std::function<void()> back);

class SectionHeaderButton : public QPushButton {
    Q_OBJECT
public:
    explicit SectionHeaderButton(const QString& title, QWidget* parent = nullptr);
    void setExpanded(bool expanded);
    QSize sizeHint() const override;
    // The title may be cut rather than widen the panel.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool expanded_ = true;
};

class PropertiesSection : public QWidget {
    Q_OBJECT
public:
    PropertiesSection(const QString& title, engine::LocalStorage* storage, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // Controls at the right of the header; clicks on them never toggle.
    void addAction(QWidget* action);
    QVBoxLayout* body() const { return body_; }
    QWidget* content() const { return content_; }
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    SectionHeaderButton* headerButton() const { return header_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void toggle();
    QString title_;
    engine::LocalStorage* storage_;
    bool collapsed_ = false;
    bool read_ = false;
    SectionHeaderButton* header_;
    QHBoxLayout* actions_;
    QWidget* content_;
    QVBoxLayout* body_;
};

class FieldGrid : public QWidget {
    Q_OBJECT
public:
    explicit FieldGrid(QWidget* parent = nullptr);
    void add(QWidget* field);
    // A field across both columns.
    void addWide(QWidget* field);

private:
    QGridLayout* grid_;
    int count_ = 0;
};

class HintText : public QLabel {
    Q_OBJECT
public:
    explicit HintText(const QString& text, QWidget* parent = nullptr);
};

// A caption over a group of fields.
class Caption : public QLabel {
    Q_OBJECT
public:
    explicit Caption(const QString& text, QWidget* parent = nullptr);
};

class RenameInput : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onEnter, onEscape, onLeave;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
};

class InlineRenameField : public QWidget {
    Q_OBJECT
public:
    // `display` is shown while not editing.
    InlineRenameField(QWidget* display, const QString& label, int maxLength, QWidget* parent = nullptr);

    std::function<void(const QString&)> onRename;
    std::function<void(bool)> onEditingChange;

    void setValue(const QString& value) { value_ = value; }
    QString value() const { return value_; }
    void setEditing(bool editing);
    bool isEditing() const { return editing_; }
    RenameInput* input() const { return input_; }

private:
    void leave(bool commit);
    QString value_;
    bool editing_ = false;
    bool leaving_ = false;
    QStackedLayout* stack_;
    QWidget* display_;
    RenameInput* input_;
};

}  // namespace tovasco::ui::properties

namespace tovasco::ui::properties {

// Lays its items out in rows that wrap at the available width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;
    std::vector<QLayoutItem*> items_;
    int gap_;
};

}  // namespace tovasco::ui::properties
