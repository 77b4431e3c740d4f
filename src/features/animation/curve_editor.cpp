/*
 * Turns drags, key steps and preset clicks into changes of four curve numbers and redraws the
 * editor to match. The editor owns the current points; its handles and plot keep none and read
 * them from it. User input goes through report(), which stores the points, calls sync() and then
 * onChange, while setPoints() takes a curve from outside and skips onChange. A drag starts only
 * when there is a store, and a handle's guard_ both holds the transaction and marks the drag as
 * running.
 */
#include "features/animation/curve_editor.h"

#include "document/history.h"
#include "shell/primitives/button.h"
#include "shell/primitives/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

namespace {
constexpr int kHandlePixels = 16;  // the widget around a handle of radius 6
}

// ---------------------------------------------------------------- CurveHandle

CurveHandle::CurveHandle(CurvePlot* plot, CurveEditor* editor, int index)
    : QWidget(plot), plot_(plot), editor_(editor), index_(index) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    setFixedSize(kHandlePixels, kHandlePixels);
    setAccessibleName(editor->label() + QStringLiteral(" handle ") + QString::number(index));
    setProperty("role", QStringLiteral("slider"));
}

// Accepting the override makes Qt deliver the key as an ordinary press, which then reaches
// keyPressEvent.
bool CurveHandle::event(QEvent* event) {
    // The arrows move the handle and Escape ends a drag: the window's
    // shortcuts never see them while a handle has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape: event->accept(); return true;
        default: break;
        }
    }
    return QWidget::event(event);
}

void CurveHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    const double r = 6 * plot_->scale();
    const QPointF c(width() / 2.0, height() / 2.0);
    if (hasFocus()) {
        p.setPen(QPen(theme.ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r + 2, r + 2);
    }
    p.setPen(QPen(theme.background, 1.5));
    p.setBrush(theme.primary);
    p.drawEllipse(c, r, r);
}

void CurveHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !editor_->store()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Focus is taken before the drag starts because losing it later is what makes focusOutEvent
    // cancel the drag.
    setFocus(Qt::MouseFocusReason);
    grabMouse(Qt::ClosedHandCursor);
    guard_ = std::make_unique<model::TransactionGuard>(*editor_->store());
    event->accept();
}

void CurveHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!guard_) return;
    // The position is mapped to the plot because sync() moves this widget during the drag, so its
    // own coordinates shift under the pointer.
    const QPointF inPlot = mapTo(plot_, event->position());
    editor_->report(withHandle(editor_->points(), index_, plotToCurve(inPlot, plot_->width())));
}

void CurveHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (!guard_ || event->button() != Qt::LeftButton) return;
    releaseMouse();
    // Moving the guard out empties guard_ before the commit, so an event handled during the commit
    // finds no drag to cancel.
    auto guard = std::move(guard_);
    guard->commit();
}

// Does nothing without a drag, so focusOutEvent can call it every time. The editor's points_ are
// not touched here; the plot shows the earlier curve again once setPoints() is given it.
void CurveHandle::cancelDrag() {
    if (!guard_) return;
    releaseMouse();
    guard_.reset();  // cancels: the document goes back to where the drag began
}

void CurveHandle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (guard_) {
            cancelDrag();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Keys other than Escape are swallowed during a drag, so an arrow step cannot slip into the
    // drag's transaction.
    if (guard_) {
        event->accept();
        return;
    }
    if (const auto next =
            curveKeyStep(editor_->points(), index_, event->key(), event->modifiers().testFlag(Qt::ShiftModifier))) {
        event->accept();
        editor_->report(*next);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CurveHandle::focusOutEvent(QFocusEvent* event) {
    cancelDrag();
    QWidget::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- CurvePlot

CurvePlot::CurvePlot(CurveEditor* editor) : QWidget(editor), editor_(editor) {
    setFixedSize(int(kCurveBox), int(kCurveBox));
    setAccessibleName(editor->label() + QStringLiteral(" curve"));
}

// The points are stored as x1, y1, x2, y2. Index 2 reads entries 2 and 3, and any other index
// reads 0 and 1: with 0.25, 0.1, 0.25, 1, handle 2 sits at (0.25, 1).
QPointF CurvePlot::handleCentre(int index) const {
    const CurvePoints& p = editor_->points();
    const size_t i = index == 2 ? 2 : 0;
    return curveToPlot(p[i], p[i + 1]) * scale();
}

// The handles are in no layout, so a new size has to place them again through sync().
void CurvePlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    editor_->sync();
}

void CurvePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    // From here on everything is drawn in kCurveBox units, and pen widths scale along with the
    // shapes.
    p.scale(scale(), scale());

    p.setPen(Qt::NoPen);
    p.setBrush(theme.muted);
    p.drawRoundedRect(QRectF(0, 0, kCurveBox, kCurveBox), theme.radius, theme.radius);

    const QPointF origin = curveToPlot(0, 0), end = curveToPlot(1, 1);
    QColor guide = theme.mutedForeground;
    guide.setAlphaF(0.5);
    QPen dashed(guide, 1, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(Qt::NoBrush);
    // Plot y grows downwards, so the curve's end gives the top edge and its origin the bottom one.
    p.drawRect(QRectF(origin.x(), end.y(), end.x() - origin.x(), origin.y() - end.y()));

    const CurvePoints& pts = editor_->points();
    const QPointF h1 = curveToPlot(pts[0], pts[1]), h2 = curveToPlot(pts[2], pts[3]);
    p.setPen(QPen(theme.mutedForeground, 1));
    p.drawLine(origin, h1);
    p.drawLine(end, h2);

    QPainterPath curve(origin);
    curve.cubicTo(h1, h2, end);
    p.setPen(QPen(theme.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The brush is still off from the guide box; with one set, Qt would also fill the area between
    // the curve and its chord.
    p.drawPath(curve);

    p.setPen(Qt::NoPen);
    p.setBrush(theme.foreground);
    p.drawEllipse(origin, 2.5, 2.5);
    p.drawEllipse(end, 2.5, 2.5);
}

// ---------------------------------------------------------------- CurveEditor

CurveEditor::CurveEditor(const QString& label, model::ProjectStore* store, QWidget* parent)
    : QWidget(parent), label_(label), store_(store) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    plot_ = new CurvePlot(this);
    handle1_ = new CurveHandle(plot_, this, 1);
    handle2_ = new CurveHandle(plot_, this, 2);
    box->addWidget(plot_, 0, Qt::AlignHCenter);

    auto* chips = new QWidget(this);
    auto* grid = new QGridLayout(chips);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    int n = 0;
    for (const CurvePreset& preset : curvePresets()) {
        auto* chip = new Button(preset.label, ButtonVariant::Outline, ButtonSize::Xs, chips);
        chip->setAccessibleName(preset.label);
        chip->setCheckable(true);
        const CurvePoints pts = preset.points;
        connect(chip, &QPushButton::clicked, this, [this, pts, chip] {
            // Qt has already toggled the chip when clicked arrives. This puts the true state back,
            // so clicking the active preset leaves it pressed; for another preset, report()
            // presses the chip through sync().
            chip->setChecked(pts == points_);
            if (pts != points_) report(pts);
        });
        // Chips fill rows of three: n = 4 lands in row 1, column 1.
        grid->addWidget(chip, n / 3, n % 3);
        chips_ << chip;
        ++n;
    }
    box->addWidget(chips);

    css_ = new QLabel(this);
    css_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    css_->setAlignment(Qt::AlignHCenter);
    QFont mono = css_->font();
    mono.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setPixelSize(11);
    css_->setFont(mono);
    css_->setForegroundRole(QPalette::PlaceholderText);
    box->addWidget(css_);
    // Shows the default points, since setPoints() with an equal curve returns before it would
    // sync.
    sync();
}

CurveEditor::~CurveEditor() = default;

void CurveEditor::setPoints(const CurvePoints& points) {
    if (points == points_) return;
    points_ = points;
    sync();
}

// The points are stored before onChange runs, so an owner that answers with setPoints() and the
// same curve stops at the equality test.
void CurveEditor::report(const CurvePoints& points) {
    if (points == points_) return;
    points_ = points;
    sync();
    if (onChange) onChange(points);
}

void CurveEditor::sync() {
    // A resize of the plot may ask for a sync before the constructor has made both handles.
    if (!handle1_ || !handle2_) return;
    for (CurveHandle* h : {handle1_, handle2_}) {
        const QPointF c = plot_->handleCentre(h->index());
        // The corner is the centre less half the widget: a centre at x = 50.6 gives 42.6, rounded
        // to 43.
        h->move(int(std::round(c.x() - kHandlePixels / 2.0)), int(std::round(c.y() - kHandlePixels / 2.0)));
        h->setAccessibleDescription(handleValueText(points_, h->index()));
        h->setToolTip(handleValueText(points_, h->index()));
        h->update();
    }
    for (int i = 0; i < chips_.size(); ++i) {
        // Chips match presets by position, so both must keep the same order. The comparison is
        // exact, so a slightly moved handle releases the chip. setChecked() does not emit clicked,
        // so nothing is reported from here.
        const bool pressed = curvePresets()[size_t(i)].points == points_;
        chips_[i]->setChecked(pressed);
        chips_[i]->setVariant(pressed ? ButtonVariant::Secondary : ButtonVariant::Outline);
    }
    css_->setText(cubicBezierText(points_));
    plot_->update();
}

}  // namespace tovasco::ui::animation
