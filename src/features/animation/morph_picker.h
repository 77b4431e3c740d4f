#pragma once
// MorphShapePicker: the shapes a morph can turn into, as a grid of square
// buttons five to a row: the five basic shapes, then the library's shapes.
// Each is drawn from its path; the one whose path equals the value is checked.
// As in any radio group, the arrow keys move to a neighbour and choose it
// (left and right by one, up and down by a row).

#include <QPushButton>
#include <QWidget>
#include <functional>

class QButtonGroup;

namespace tovasco::ui::animation {

struct MorphChoice {
    QString label;
    QString path;
};
// The five basic shapes followed by every library shape, in order.
const std::vector<MorphChoice>& morphChoices();

class MorphShapeButton : public QPushButton {
    Q_OBJECT
public:
    MorphShapeButton(const MorphChoice& choice, QWidget* parent = nullptr);
    const QString& path() const { return path_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
};

class MorphShapePicker : public QWidget {
    Q_OBJECT
public:
    MorphShapePicker(const QString& label, QWidget* parent = nullptr);
    std::function<void(const QString&)> onChange;
    void setPath(const QString& path);
    QList<MorphShapeButton*> buttons() const { return buttons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(MorphShapeButton* button);
    QList<MorphShapeButton*> buttons_;
    QString path_;
};

}  // namespace tovasco::ui::animation
