/*
 * Lays out panels in a splitter from default, minimum and maximum sizes given in pixels or
 * percent. addPanel() stores the options beside the widget, resetSizes() turns them into pixel
 * sizes, and applyLimits() turns the bounds into widget minimums and maximums. Until a first
 * layout has been done, a resize applies the defaults; later resizes only refresh the limits and
 * leave the sharing of space to QSplitter, which keeps what the user dragged.
 */
#include "shell/primitives/resizable.h"

#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QPainter>
#include <cmath>

namespace tovasco::ui {

// "30%" and " 30 " both give 30 percent, while the number 30 gives 30 pixels. Text that is no
// finite number, such as "abc" or "nan", gives nullopt.
std::optional<PanelSize> PanelSize::from(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float:
        return pixels(value.toDouble());
    case QMetaType::QString: {
        QString text = value.toString().trimmed();
        if (text.endsWith('%')) text.chop(1);
        bool ok = false;
        const double amount = text.toDouble(&ok);
        if (!ok || !std::isfinite(amount)) return std::nullopt;
        return percent(amount);
    }
    default:
        return std::nullopt;
    }
}

int PanelSize::resolve(int length) const {
    const double px = unit == Pixels ? amount : length * amount / 100.0;
    // Rounds to the nearest pixel, halves upwards: 33 percent of 250 is 82.5 and becomes 83.
    return static_cast<int>(std::floor(px + 0.5));
}

ResizableHandle::ResizableHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
    setSlot(this, "resizable-handle");
}

void ResizableHandle::paintEvent(QPaintEvent*) {
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    const bool row = orientation() == Qt::Horizontal;
    // The grab area is the handle's width; only the middle line is drawn.
    if (row) p.fillRect(QRect(width() / 2, 0, 1, height()), theme.border);
    else p.fillRect(QRect(0, height() / 2, width(), 1), theme.border);
    if (grip_) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.border);
        const QRectF grip = row ? QRectF(width() / 2.0 - 2, height() / 2.0 - 8, 4, 16)
                                : QRectF(width() / 2.0 - 8, height() / 2.0 - 2, 16, 4);
        p.drawRoundedRect(grip, 2, 2);
    }
}

ResizablePanelGroup::ResizablePanelGroup(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setSlot(this, "resizable-panel-group");
    setHandleWidth(4);
    setChildrenCollapsible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &QSplitter::splitterMoved, this, [this](int, int) { Q_EMIT layoutChanged(sizes()); });
}

QSplitterHandle* ResizablePanelGroup::createHandle() {
    auto* handle = new ResizableHandle(orientation(), this);
    // Passes on the current grip setting, so handles made after setHandleGrip() match the earlier
    // ones.
    handle->setGrip(grip_);
    return handle;
}

void ResizablePanelGroup::addPanel(QWidget* panel, const PanelOptions& options) {
    setSlot(panel, "resizable-panel");
    addWidget(panel);
    // options_[i] describes widget(i), so panels have to be added here, in order; a widget beyond
    // the end of options_ counts as having no options.
    options_.push_back(options);
    laidOut_ = false;
    // Percentages need a real length. A group that has neither been shown nor resized waits for
    // its first resizeEvent().
    if (isVisible() || testAttribute(Qt::WA_Resized)) resetSizes();
}

void ResizablePanelGroup::setHandleGrip(bool grip) {
    grip_ = grip;
    for (int i = 0; i < count(); ++i)
        if (auto* h = qobject_cast<ResizableHandle*>(handle(i))) h->setGrip(grip);
}

int ResizablePanelGroup::panelsLength() const {
    const int length = orientation() == Qt::Horizontal ? width() : height();
    // Three panels in a 308 px group with 4 px handles share 308 - 2 * 4 = 300.
    return std::max(0, length - std::max(0, count() - 1) * handleWidth());
}

void ResizablePanelGroup::applyLimits() {
    const int length = panelsLength();
    const bool row = orientation() == Qt::Horizontal;
    for (int i = 0; i < count() && i < static_cast<int>(options_.size()); ++i) {
        QWidget* panel = widget(i);
        const PanelOptions& o = options_[i];
        const int lo = o.minSize ? o.minSize->resolve(length) : 0;
        const int hi = o.maxSize ? o.maxSize->resolve(length) : QWIDGETSIZE_MAX;
        // When the two limits conflict the minimum wins, since the maximum is raised to it.
        if (row) panel->setMinimumWidth(lo), panel->setMaximumWidth(std::max(lo, hi));
        else panel->setMinimumHeight(lo), panel->setMaximumHeight(std::max(lo, hi));
    }
}

void ResizablePanelGroup::resetSizes() {
    applyLimits();
    const int length = panelsLength();
    QList<int> result;
    int given = 0, open = 0;
    for (int i = 0; i < count(); ++i) {
        const PanelOptions o = i < static_cast<int>(options_.size()) ? options_[i] : PanelOptions{};
        if (o.defaultSize) {
            const int px = o.defaultSize->resolve(length);
            result.push_back(px);
            given += px;
        } else {
            // -1 marks a size still to be filled in by the second loop.
            result.push_back(-1);
            ++open;
        }
    }
    // Panels without a default share what is left.
    const int left = std::max(0, length - given);
    int handed = 0, seen = 0;
    for (int& size : result) {
        if (size >= 0) continue;
        ++seen;
        // The last open panel takes the rounding remainder: 100 px over three panels gives 33, 33
        // and 34.
        size = seen == open ? left - handed : left / open;
        handed += size;
    }
    setSizes(result);
    laidOut_ = true;
}

void ResizablePanelGroup::resizeEvent(QResizeEvent* event) {
    if (!laidOut_) {
        QSplitter::resizeEvent(event);
        resetSizes();
        return;
    }
    // Comes before the base call so that QSplitter shares out the space under percentage limits
    // worked out for the new length.
    applyLimits();
    QSplitter::resizeEvent(event);
}

}  // namespace tovasco::ui
