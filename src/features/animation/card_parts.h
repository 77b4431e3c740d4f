#pragma once
// The parts the animation cards are made of: the card shell (header with
// chevron, marker, label and time span; actions; a body shown while the card
// is open) and the editors that both kinds of card share: timing, repeat,
// text split with its cursor and mask, count format and wiggle.

#include "document/records.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tovasco::model {
class ProjectStore;
}
namespace tovasco::ui {
class Button;
class Select;
class ToggleGroup;
}  // namespace tovasco::ui
namespace tovasco::ui::properties {
class NumberField;
}

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- shell

class CardHeaderButton : public QPushButton {
    Q_OBJECT
public:
    explicit CardHeaderButton(QWidget* parent = nullptr);
    void show(const QString& label, const QString& span, const QColor& marker, bool open);
    // A block's card shows its property's icon where a group's shows a dot.
    void showPropertyIcon(const QString& propertyId);
    QString spanText() const;

private:
    QHBoxLayout* row_;
    QLabel* chevron_;
    QLabel* marker_;
    QWidget* icon_ = nullptr;
    QLabel* label_;
    QLabel* span_;
};

class AnimationCard : public QFrame {
    Q_OBJECT
public:
    explicit AnimationCard(QWidget* parent = nullptr);

    // Selecting and clearing the selection; the card shows what it is told.
    std::function<void()> onToggle;
    // Builds the body the first time the card opens.
    std::function<void(QVBoxLayout*)> buildBody;

    void setHeader(const QString& label, const QString& span, const QColor& marker);
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    void addAction(QWidget* action);

    CardHeaderButton* header() const { return header_; }
    QWidget* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CardHeaderButton* header_;
    QHBoxLayout* actions_;
    QWidget* body_;
    QVBoxLayout* bodyBox_;
    bool built_ = false;
    bool open_ = false;
    QString label_, span_;
    QColor marker_;
};

// Drops the cached sizes of every layout under the widget and asks its
// parents to lay it out again.
void relayout(QWidget* widget);

// Scrolls the nearest scroll area that holds the widget just enough to show it.
void scrollIntoView(QWidget* widget);

// A caption over a control, in a box of its own.
QWidget* captioned(const QString& caption, QWidget* control, QWidget* parent);

// ---------------------------------------------------------------- timing

class TimingFields : public QWidget {
    Q_OBJECT
public:
    TimingFields(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    std::function<void(double)> onStart;     // ms
    std::function<void(double)> onDuration;  // ms
    void setTimes(double startMs, double durationMs);
    properties::NumberField* start() const { return start_; }
    properties::NumberField* length() const { return length_; }

private:
    properties::NumberField* start_;
    properties::NumberField* length_;
};

// ---------------------------------------------------------------- repeat

class RepeatEditor : public QWidget {
    Q_OBJECT
public:
    RepeatEditor(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    std::function<void(const model::AnimationRepeat&)> onChange;
    void setRepeat(const std::optional<model::AnimationRepeat>& repeat);

    properties::NumberField* times() const { return times_; }
    Select* mode() const { return mode_; }
    Button* yoyo() const { return yoyo_; }

private:
    std::optional<model::AnimationRepeat> repeat_;
    properties::NumberField* times_;
    QLabel* forever_;
    Select* mode_;
    Button* yoyo_;
};

// ---------------------------------------------------------------- cursor and mask

class CursorEditor : public QWidget {
    Q_OBJECT
public:
    CursorEditor(const QString& label, QWidget* parent = nullptr);
    std::function<void(const std::optional<model::TypingCursor>&)> onChange;
    void setCursorValue(const std::optional<model::TypingCursor>& cursor);

private:
    std::optional<model::TypingCursor> cursor_;
    ToggleGroup* style_;
    Button* blink_;
};

class MaskToggle : public QWidget {
    Q_OBJECT
public:
    MaskToggle(const QString& label, QWidget* parent = nullptr);
    std::function<void(bool)> onToggle;
    void setOn(bool on);
    Button* button() const { return button_; }

private:
    Button* button_;
};

// The "Gap" field and the order select of a split.
class StaggerRow : public QWidget {
    Q_OBJECT
public:
    StaggerRow(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    std::function<void(double)> onStagger;  // ms
    std::function<void(const QString&)> onOrder;
    void setValues(double staggerMs, const QString& order);

private:
    properties::NumberField* gap_;
    Select* order_;
};

// The text split of one or more blocks of a text layer.
class TextSplitEditor : public QWidget {
    Q_OBJECT
public:
    TextSplitEditor(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    // The blocks' new split (none: whole layer).
    std::function<void(const std::optional<model::TextSplit>&)> onChange;
    void setSplit(const std::optional<model::TextSplit>& split);
    Select* unit() const { return unit_; }

private:
    void change(const std::function<void(model::TextSplit&)>& edit);
    std::optional<model::TextSplit> split_;
    Select* unit_;
    QWidget* details_;
    StaggerRow* stagger_;
    MaskToggle* mask_;
    CursorEditor* cursor_;
};

// ---------------------------------------------------------------- count format and wiggle

class CountFormatEditor : public QWidget {
    Q_OBJECT
public:
    explicit CountFormatEditor(QWidget* parent = nullptr);
    std::function<void(const model::Json&)> onChange;
    void setFormat(const std::optional<model::Json>& stored);
    QLabel* preview() const { return preview_; }

private:
    void change(const char* key, const model::Json& value);
    std::optional<model::Json> stored_;
    QLineEdit* prefix_;
    QLineEdit* suffix_;
    Select* decimals_;
    Select* separator_;
    QLabel* preview_;
};

class WiggleEditor : public QWidget {
    Q_OBJECT
public:
    WiggleEditor(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    std::function<void(const model::WiggleOptions&)> onChange;
    void setOptions(const model::WiggleOptions& options);

private:
    model::WiggleOptions options_;
    ToggleGroup* target_;
    properties::NumberField* speed_;
};

}  // namespace tovasco::ui::animation
