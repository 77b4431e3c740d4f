/*
 * Turns one list of shapes into a grid of checkable buttons and keeps the checks in step with the
 * current path. A click or an arrow key ends in choose(), which moves the check through setPath()
 * and then reports the new path through onChange. Calling setPath() directly moves the check
 * without a report. Shapes are compared by path string, so two choices with the same path would be
 * checked together.
 */
#include "features/animation/morph_picker.h"

#include "animation/interpolation.h"
#include "features/library/library_tiles.h"
#include "features/library/shape_paths.h"
#include "shell/primitives/theme.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovasco::ui::animation {

const std::vector<MorphChoice>& morphChoices() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<MorphChoice> choices = [] {
        std::vector<MorphChoice> out;
        for (const auto& s : model::morphShapes()) out.push_back({s.label, s.path});
        for (const auto& s : libraryShapes()) out.push_back({s.label, s.path});
        return out;
    }();
    return choices;
}

MorphShapeButton::MorphShapeButton(const MorphChoice& choice, QWidget* parent)
    : QPushButton(parent), path_(choice.path) {
    setCheckable(true);
    setAccessibleName(choice.label);
    setToolTip(choice.label);
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
}

void MorphShapeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isChecked() ? theme.primary : theme.border, isChecked() ? 2 : 1));
    p.setBrush(underMouse() ? theme.accent : theme.background);
    p.drawRoundedRect(box, theme.radius, theme.radius);
    // The shape's 0..100 box with a margin: a view box from −4 to 104.
    const double inner = width() - 12;
    // Maps shape units to pixels: at 44 px wide, inner is 32 and the scale 32/108. Shape x = −4
    // lands on pixel 6 and x = 104 on pixel 38. The pen below is scaled too, so its width of 5
    // comes out near 1.5 px.
    p.translate(6, 6);
    p.scale(inner / 108, inner / 108);
    p.translate(4, 4);
    QColor fill = theme.foreground;
    fill.setAlphaF(0.2);
    p.setBrush(fill);
    p.setPen(QPen(theme.foreground, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(libraryPainterPath(path_));
}

MorphShapePicker::MorphShapePicker(const QString& label, QWidget* parent) : QWidget(parent) {
    setAccessibleName(label + QStringLiteral(" shape"));
    setProperty("role", QStringLiteral("radiogroup"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    int i = 0;
    for (const MorphChoice& choice : morphChoices()) {
        auto* button = new MorphShapeButton(choice, this);
        connect(button, &QPushButton::clicked, this, [this, button] {
            // A click has already toggled the checkable button. Without this line, pressing the
            // chosen shape again would leave it unchecked, since choose() returns early for an
            // equal path.
            button->setChecked(button->path() == path_);
            choose(button);
        });
        button->installEventFilter(this);
        grid->addWidget(button, i / 5, i % 5);
        buttons_ << button;
        ++i;
    }
    // The empty sixth column takes the spare width, so the buttons stay packed at the left.
    grid->setColumnStretch(5, 1);
}

void MorphShapePicker::choose(MorphShapeButton* button) {
    if (button->path() == path_) return;
    setPath(button->path());
    if (onChange) onChange(button->path());
}

bool MorphShapePicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* button = qobject_cast<MorphShapeButton*>(watched);
    const int at = button ? int(buttons_.indexOf(button)) : -1;
    if (at < 0) return QWidget::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -5; break;
    case Qt::Key_Down: step = 5; break;
    default: return QWidget::eventFilter(watched, event);
    }
    // Steps count along the list, not the grid: Left from index 5 goes to 4, the end of the row
    // above, and Down from 7 goes to 12.
    const int next = at + step;
    if (next >= 0 && next < int(buttons_.size())) {
        MorphShapeButton* target = buttons_[next];
        target->setFocus(Qt::TabFocusReason);
        choose(target);
    }
    return true;  // the arrows stay inside the group, also at its ends
}

void MorphShapePicker::setPath(const QString& path) {
    path_ = path;
    for (MorphShapeButton* b : buttons_) b->setChecked(b->path() == path);
}

}  // namespace tovasco::ui::animation
