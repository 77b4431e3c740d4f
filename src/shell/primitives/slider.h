#pragma once
// Slider: a track with one thumb per value (a single value or a range of two).
// Minimum 0 and maximum 100 by default; dragging moves the nearest thumb,
// the arrow keys move the focused one by a step.

#include <QList>
#include <QWidget>

namespace tovasco::ui {

class Slider : public QWidget {
    Q_OBJECT
public:
    // Without values: the minimum and the maximum (two thumbs).
    explicit Slider(QWidget* parent = nullptr, QList<double> values = {}, double minimum = 0, double maximum = 100);

    QList<double> values() const { return values_; }
    void setValues(QList<double> values);
    void setRange(double minimum, double maximum);
    void setStep(double step) { step_ = step > 0 ? step : 1; }
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    Qt::Orientation orientation() const { return orientation_; }
    void setOrientation(Qt::Orientation orientation);

    // The part widgets, for styling and tests.
    QWidget* track() const { return track_; }
    QWidget* range() const { return range_; }
    QList<QWidget*> thumbs() const { return thumbs_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // While the user drags or steps; valueCommitted when a gesture ends.
    void valuesChanged(const QList<double>& values);
    void valueCommitted(const QList<double>& values);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double valueAt(const QPoint& position) const;
    double snap(double value) const;
    void setValueAt(int thumb, double value, bool notify);
    void rebuildThumbs();
    void place();
    QList<double> values_;
    double min_, max_, step_ = 1;
    Qt::Orientation orientation_ = Qt::Horizontal;
    QWidget* track_;
    QWidget* range_;
    QList<QWidget*> thumbs_;
    int dragging_ = -1;
};

}  // namespace tovasco::ui
