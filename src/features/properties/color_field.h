#pragma once
// ColorField: a swatch button that opens the colour popover and a hex text
// input. The popover holds the picker (saturation and value area, hue and
// alpha strips), the alpha field, "Pick from screen" where the screen can be
// read, and the "Brand", "In this project" and "Recent" palettes. Changes
// from inside the popover are one transaction until a drag ends or the
// popover closes.

#include "document/history.h"
#include "features/properties/control_context.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

class QGridLayout;
class QVBoxLayout;
class QLabel;

namespace tovasco::ui {
class Popover;
class PopoverContent;
class Button;
}  // namespace tovasco::ui

namespace tovasco::ui::properties {

// Hue, saturation and value in 0..1 with the alpha, kept apart from the
// colour text so a grey keeps the hue the person chose.
struct Hsva {
    double h = 0, s = 0, v = 0, a = 1;
};
Hsva hsvaOf(const QString& color, double keepHue = 0);
QString colorOf(const Hsva& hsva);

// The saturation (across) and value (up) area.
class ColorPlane : public QWidget {
    Q_OBJECT
public:
    explicit ColorPlane(QWidget* parent = nullptr);
    void setHsva(const Hsva& hsva);
    QSize sizeHint() const override { return {232, 150}; }
Q_SIGNALS:
    void picked(double saturation, double value);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void pick(const QPointF& at);
    Hsva hsva_;
};

// A horizontal strip for the hue (0..1) or the alpha (0..1).
class ColorStrip : public QWidget {
    Q_OBJECT
public:
    enum Kind { Hue, Alpha };
    explicit ColorStrip(Kind kind, QWidget* parent = nullptr);
    void setHsva(const Hsva& hsva);
    QSize sizeHint() const override { return {232, 14}; }
Q_SIGNALS:
    void picked(double fraction);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void pick(const QPointF& at);
    Kind kind_;
    Hsva hsva_;
};

// Whether this display lets the program read the screen's pixels.
bool canPickFromScreen();

class ColorField : public QWidget {
    Q_OBJECT
public:
    explicit ColorField(const ControlContext& context, QWidget* parent = nullptr);
    ~ColorField() override;

    std::function<void(const QString&)> onChange;

    void setAriaLabel(const QString& name);
    QString ariaLabel() const { return label_; }
    void setValue(const QString& color);
    QString value() const { return value_; }
    // The colour the field shows and edits.
    QString currentColor() const;
    // A fixed width for the whole field (swatch and hex text); 0: it follows its layout.
    void setFieldWidth(int width);

    QPushButton* swatch() const { return swatch_; }
    QLineEdit* hexInput() const { return hex_; }
    Popover* popover() const { return popover_; }
    PopoverContent* popoverContent() const { return content_; }
    QLineEdit* alphaInput() const { return alpha_; }
    QStringList recentColors() const { return recent_; }

    void openPopover();
    void closePopover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void commitHex();
    void commitAlpha();
    void popoverOpened();
    void popoverClosed();
    // A change from inside the popover; `drag` closes the transaction at its end.
    void applyFromPopover(const QString& color);
    void endDrag();
    void syncPopover();
    void rebuildPalettes();
    void addPalette(const QString& title, const QStringList& colors);
    void pickFromScreen();
    void remember(const QString& color);

    ControlContext context_;
    QString label_;
    QString value_;
    QStringList recent_;
    bool recentRead_ = false;

    QPushButton* swatch_;
    QLineEdit* hex_;
    PopoverContent* content_;
    Popover* popover_;
    ColorPlane* plane_;
    ColorStrip* hue_;
    ColorStrip* alphaStrip_;
    QLineEdit* alpha_;
    Button* screenPick_;
    QWidget* palettes_;
    QVBoxLayout* palettesBox_;

    Hsva hsva_;
    QString openedWith_;
    std::unique_ptr<model::TransactionGuard> guard_;
    bool dropHex_ = false;
    bool dropAlpha_ = false;
};

}  // namespace tovasco::ui::properties
