#pragma once
// Resizable panels: a group (a row or a column by orientation) of panels
// separated by handles drawn as a 1 px line with a 4 px grab area, optionally
// with a visible grip. Panel sizes given as numbers are pixels, as text
// ("30%" or "30") percentages of the group's length less its handles.

#include <QSplitter>
#include <QSplitterHandle>
#include <QVariant>
#include <optional>

namespace tovasco::ui {

struct PanelSize {
    enum Unit { Pixels, Percent };
    Unit unit = Pixels;
    double amount = 0;

    static PanelSize pixels(double px) { return {Pixels, px}; }
    static PanelSize percent(double pc) { return {Percent, pc}; }
    // A number is pixels, a text a percentage; none for anything else.
    static std::optional<PanelSize> from(const QVariant& value);
    int resolve(int length) const;
};

struct PanelOptions {
    std::optional<PanelSize> defaultSize;
    std::optional<PanelSize> minSize;
    std::optional<PanelSize> maxSize;
};

class ResizableHandle : public QSplitterHandle {
    Q_OBJECT
public:
    ResizableHandle(Qt::Orientation orientation, QSplitter* parent);
    void setGrip(bool grip) { grip_ = grip, update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool grip_ = false;
};

class ResizablePanelGroup : public QSplitter {
    Q_OBJECT
public:
    explicit ResizablePanelGroup(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Adds a panel (it gets the slot "resizable-panel").
    void addPanel(QWidget* panel, const PanelOptions& options = {});
    void setHandleGrip(bool grip);
    // Lays the panels out at their default sizes again.
    void resetSizes();
    // Length available to the panels: the group's length less its handles.
    int panelsLength() const;

Q_SIGNALS:
    // The user moved a handle; sizes in pixels, one per panel.
    void layoutChanged(const QList<int>& sizes);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLimits();
    std::vector<PanelOptions> options_;
    bool laidOut_ = false;
    bool grip_ = false;
};

}  // namespace tovasco::ui
