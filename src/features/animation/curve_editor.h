#pragma once
// CurveEditor: a cubic Bezier timing curve on a square plot with two
// draggable, focusable handles, a chip per curve preset and the curve's
// CSS text. A handle drag is one transaction under a guard (Escape, losing
// the grab or focus cancels it); each arrow key on a handle is its own change.

#include "features/animation/card_logic.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace tovasco::model {
class ProjectStore;
class TransactionGuard;
}  // namespace tovasco::model

namespace tovasco::ui {
class Button;
}

namespace tovasco::ui::animation {

class CurveEditor;
class CurvePlot;

class CurveHandle : public QWidget {
    Q_OBJECT
public:
    CurveHandle(CurvePlot* plot, CurveEditor* editor, int index);
    int index() const { return index_; }
    bool dragging() const { return guard_ != nullptr; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void cancelDrag();
    CurvePlot* plot_;
    CurveEditor* editor_;
    int index_;
    std::unique_ptr<model::TransactionGuard> guard_;
};

class CurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit CurvePlot(CurveEditor* editor);
    // The handle's centre in this widget's pixels.
    QPointF handleCentre(int index) const;
    double scale() const { return width() / kCurveBox; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CurveEditor;
    CurveEditor* editor_;
};

class CurveEditor : public QWidget {
    Q_OBJECT
public:
    CurveEditor(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);
    ~CurveEditor() override;

    std::function<void(const CurvePoints&)> onChange;

    void setPoints(const CurvePoints& points);
    const CurvePoints& points() const { return points_; }
    QString label() const { return label_; }
    model::ProjectStore* store() const { return store_; }

    CurvePlot* plot() const { return plot_; }
    CurveHandle* handle(int index) const { return index == 2 ? handle2_ : handle1_; }
    QList<Button*> chips() const { return chips_; }
    QLabel* cssText() const { return css_; }

private:
    friend class CurveHandle;
    friend class CurvePlot;
    void report(const CurvePoints& points);
    void sync();

    QString label_;
    model::ProjectStore* store_;
    CurvePoints points_{0.25, 0.1, 0.25, 1};
    CurvePlot* plot_;
    CurveHandle* handle1_ = nullptr;
    CurveHandle* handle2_ = nullptr;
    QList<Button*> chips_;
    QLabel* css_;
};

}  // namespace tovasco::ui::animation
