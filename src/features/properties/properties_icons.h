#pragma once
// The small line icons of the inspector, drawn here in the 24 × 24 outline
// style and painted in the palette's text colour, so they follow the theme.

#include <QIcon>
#include <functional>
#include <optional>

class QPainter;

namespace tovasco::ui::properties {

enum class InspectorIcon {
    Solid, Linear, Radial, Image, Video, Plus, Minus, ArrowUp, ArrowDown, Trash, Eye, EyeOff, Lock, Unlock,
    Copy, Paste, Pencil, DiamondFilled, DiamondEmpty, Sparkles, Link, Unlink, FlipHorizontal, FlipVertical,
    AlignLeft, AlignCenter, AlignRight, AlignTop, AlignMiddle, AlignBottom, DistributeHorizontal,
    DistributeVertical, Group, Reset, Pipette, Rect, Stopwatch, Stop
};

QIcon inspectorIcon(InspectorIcon icon);

// An icon drawn by `draw` on a 24 × 24 grid in the given colour: the
// palette's text colour, dimmed when disabled.
using IconDrawing = std::function<void(QPainter& painter, const QColor& color)>;
QIcon paintedIcon(IconDrawing draw);

// The icon drawn in place of a label symbol that the interface fonts lack
// ("⏱", "⏹"); none for other texts.
std::optional<InspectorIcon> iconForSymbol(const QString& symbol);

}  // namespace tovasco::ui::properties
