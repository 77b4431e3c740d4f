/*
 * Builds a slider with one or more thumbs out of child widgets, with thumbs_[i] standing for
 * values_[i]. Mouse and key input both end in setValueAt(), which snaps the value, holds it
 * between its neighbours, stores it and calls place() to move the widgets. valuesChanged follows
 * each change made by input, while valueCommitted marks the end of a drag or a key press that
 * changed something.
 */
#include "shell/primitives/slider.h"

#include "shell/primitives/slot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

namespace tovasco::ui {

namespace {
constexpr int kThumb = 14;
constexpr int kTrack = 4;
}  // namespace

Slider::Slider(QWidget* parent, QList<double> values, double minimum, double maximum)
    : QWidget(parent), min_(minimum), max_(std::max(minimum, maximum)) {
    setSlot(this, "slider");
    track_ = new QWidget(this);
    setSlot(track_, "slider-track");
    track_->setAttribute(Qt::WA_StyledBackground);
    track_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child of the track, so place() gives its geometry in the track's coordinates.
    range_ = new QWidget(track_);
    setSlot(range_, "slider-range");
    range_->setAttribute(Qt::WA_StyledBackground);
    if (values.isEmpty()) values = {min_, max_};
    values_ = values;
    for (double& v : values_) v = std::clamp(v, min_, max_);
    rebuildThumbs();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize Slider::sizeHint() const {
    return orientation_ == Qt::Horizontal ? QSize(160, 20) : QSize(20, 160);
}

void Slider::setOrientation(Qt::Orientation orientation) {
    orientation_ = orientation;
    setProperty("orientation", orientation == Qt::Horizontal ? "horizontal" : "vertical");
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    place();
}

// Values set from code are clamped and sorted but not snapped, and no signal is sent.
void Slider::setValues(QList<double> values) {
    for (double& v : values) v = std::clamp(v, min_, max_);
    std::sort(values.begin(), values.end());
    const bool count = values.size() != values_.size();
    values_ = values;
    // Thumbs are rebuilt only when their number changes, so otherwise the focused thumb survives.
    if (count) rebuildThumbs();
    place();
}

void Slider::setRange(double minimum, double maximum) {
    min_ = minimum;
    max_ = std::max(minimum, maximum);
    setValues(values_);
}

void Slider::rebuildThumbs() {
    qDeleteAll(thumbs_);
    thumbs_.clear();
    for (int i = 0; i < values_.size(); ++i) {
        auto* thumb = new QWidget(this);
        setSlot(thumb, "slider-thumb");
        thumb->setAttribute(Qt::WA_StyledBackground);
        thumb->setFixedSize(kThumb, kThumb);
        thumb->setFocusPolicy(Qt::StrongFocus);
        thumb->setAccessibleName(values_.size() > 1 ? (i == 0 ? "Minimum" : "Maximum") : "Value");
        // Key presses go to the focused thumb, and the filter brings them back to the slider.
        thumb->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until shown.
        thumb->show();
        thumbs_.push_back(thumb);
    }
    place();
}

void Slider::place() {
    const bool row = orientation_ == Qt::Horizontal;
    // The thumb's travel, not the full length: a 160 px slider has 146, so the halfway value puts
    // the thumb at 73 and its centre at 80.
    const int length = (row ? width() : height()) - kThumb;
    const auto offset = [&](double v) {
        const double t = max_ > min_ ? (v - min_) / (max_ - min_) : 0;
        // Vertically the maximum is at the top, hence 1 - t. An empty range puts the thumbs at the
        // minimum.
        return static_cast<int>(std::lround(row ? t * length : (1 - t) * length));
    };
    if (row) track_->setGeometry(kThumb / 2, (height() - kTrack) / 2, std::max(0, length), kTrack);
    else track_->setGeometry((width() - kTrack) / 2, kThumb / 2, kTrack, std::max(0, length));
    for (int i = 0; i < thumbs_.size(); ++i) {
        const int o = offset(values_[i]);
        thumbs_[i]->move(row ? QPoint(o, (height() - kThumb) / 2) : QPoint((width() - kThumb) / 2, o));
    }
    // The range runs from the first thumb (or the start for one value) to the last.
    const int a = values_.size() > 1 ? offset(values_.front()) : offset(min_);
    const int b = offset(values_.back());
    // Vertical offsets fall as values rise, so the smaller offset is the start.
    if (row) range_->setGeometry(std::min(a, b), 0, std::abs(b - a), kTrack);
    else range_->setGeometry(0, std::min(a, b), kTrack, std::abs(b - a));
}

void Slider::resizeEvent(QResizeEvent*) {
    place();
}

double Slider::valueAt(const QPoint& position) const {
    const bool row = orientation_ == Qt::Horizontal;
    const int length = std::max(1, (row ? width() : height()) - kThumb);
    // Reverses place(): a click at x 80 on a 160 px slider gives (80 - 7) / 146 = 0.5.
    double t = ((row ? position.x() : position.y()) - kThumb / 2.0) / length;
    if (!row) t = 1 - t;
    return min_ + std::clamp(t, 0.0, 1.0) * (max_ - min_);
}

double Slider::snap(double value) const {
    // Steps count from the minimum: with minimum 1 and step 2, 4.2 becomes 5. The clamp keeps a
    // maximum off the grid reachable: 10 in 0 to 10 by 4 rounds to 12 and comes back to 10.
    const double steps = std::floor((value - min_) / step_ + 0.5);
    return std::clamp(min_ + steps * step_, min_, max_);
}

void Slider::setValueAt(int thumb, double value, bool notify) {
    if (thumb < 0 || thumb >= values_.size()) return;
    value = snap(value);
    // Thumbs don't pass each other.
    if (thumb > 0) value = std::max(value, values_[thumb - 1]);
    if (thumb + 1 < values_.size()) value = std::min(value, values_[thumb + 1]);
    // Dragging within one step ends here, without a signal.
    if (values_[thumb] == value) return;
    values_[thumb] = value;
    place();
    if (notify) Q_EMIT valuesChanged(values_);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || values_.isEmpty()) return;
    const double v = valueAt(event->position().toPoint());
    int nearest = 0;
    // For thumbs on the same value, a click above them takes the higher one. With both at 5 and a
    // click at 8, the lower thumb would be held at 5 by its neighbour.
    for (int i = 1; i < values_.size(); ++i)
        if (std::abs(values_[i] - v) < std::abs(values_[nearest] - v) ||
            (values_[i] == values_[nearest] && v > values_[i]))
            nearest = i;
    dragging_ = nearest;
    thumbs_[nearest]->setFocus(Qt::MouseFocusReason);
    setValueAt(nearest, v, true);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ >= 0) setValueAt(dragging_, valueAt(event->position().toPoint()), true);
}

void Slider::mouseReleaseEvent(QMouseEvent*) {
    if (dragging_ < 0) return;
    dragging_ = -1;
    // Sent at the end of a drag even if no value changed.
    Q_EMIT valueCommitted(values_);
}

bool Slider::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int i = thumbs_.indexOf(static_cast<QWidget*>(watched));
        if (i < 0) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        double target = values_[i];
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: target -= step_; break;
        case Qt::Key_Right:
        case Qt::Key_Up: target += step_; break;
        case Qt::Key_PageDown: target -= step_ * 10; break;
        case Qt::Key_PageUp: target += step_ * 10; break;
        case Qt::Key_Home: target = min_; break;
        case Qt::Key_End: target = max_; break;
        // Other keys, such as Tab, go on to their usual handling.
        default: return false;
        }
        const QList<double> before = values_;
        // The target may lie outside the range; setValueAt() brings it back.
        setValueAt(i, target, true);
        if (values_ != before) Q_EMIT valueCommitted(values_);
        // The key counts as handled even at the end of the range, so it doesn't travel on to the
        // thumb.
        return true;
    }
    return false;
}

}  // namespace tovasco::ui
