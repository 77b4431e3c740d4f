/*
 * Holds the light and dark colour sets and applies one of them to the whole application.
 * applyTheme picks the set, remembers it in `current` and passes it on in three ways: a palette, a
 * style sheet filled in from a template, and a proxy style that paints check boxes. The style
 * reads currentTheme each time it paints, so it is installed once, while the palette and the style
 * sheet are built again on each call.
 */
#include "shell/primitives/theme.h"

#include "text/font_engine.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tovasco::ui {

namespace {

// Null until applyTheme first runs. It points at one of the function-local statics below, which
// live until the program ends, so nobody owns or frees it.
const ThemeVariables* current = nullptr;

// Writes a colour for a Qt style sheet: an opaque one as "#rrggbb", another with its alpha on Qt's
// scale of 0 to 255 and not the 0 to 1 of web pages. The light overlay, QColor(0, 0, 0, 80),
// becomes "rgba(0, 0, 0, 80)".
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// Fusion with the theme's check boxes: Fusion outlines the box in a shade
// of the window colour, which all but disappears on the dark background.
class ThemeStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps.
    ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Everything but the check box indicator is painted by Fusion unchanged.
        if (element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const ThemeVariables& t = currentTheme();
        const bool enabled = option->state & State_Enabled;
        // A partly checked box is filled like a checked one; only the mark inside differs.
        const bool on = option->state & (State_On | State_NoChange);
        // The box is a square from the shorter side, centred in the rectangle. In 16 by 16 at the
        // origin it is 15 wide, from 0.5 to 15.5; the outline drawn half a pixel further in runs
        // from 1 to 15, so its one-pixel pen stays inside the rectangle.
        const int side = std::min(option->rect.width(), option->rect.height());
        QRectF box(0, 0, side - 1, side - 1);
        box.moveCenter(QRectF(option->rect).center());
        // Opacity, pen, brush and antialiasing are changed below, and the painter is shared with
        // whatever is drawn next, so the save needs the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled) painter->setOpacity(0.5);
        // The ring colour shows only for focus that was moved with the keyboard, not after a
        // click.
        const bool focused = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        // The focus colour wins over the checked colour, so the outline of a checked box still
        // shows the focus; the fill stays primary.
        painter->setPen(QPen(focused ? t.ring : on ? t.primary : t.mutedForeground, 1));
        painter->setBrush(on ? t.primary : t.background);
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (on) {
            // The line grows with the box but never gets thinner than 1.5: a side of 16 gives 2, a
            // side of 10 would give 1.25 and is raised to 1.5.
            QPen mark(t.primaryForeground, std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(mark);
            painter->setBrush(Qt::NoBrush);
            const double w = box.width();
            const QPointF o = box.topLeft();
            // The partial state is a level dash at half height. With a box 15 wide it runs from
            // 4.2 to 10.8 at 7.5 down.
            if (option->state & State_NoChange) {
                painter->drawLine(o + QPointF(w * 0.28, w * 0.5), o + QPointF(w * 0.72, w * 0.5));
            } else {
                // The corners are fractions of the box's width, so the tick scales with it. At 15
                // wide it goes from (3.9, 7.8) down to (6.45, 10.35) and up to (11.25, 5.1).
                QPainterPath tick;
                tick.moveTo(o + QPointF(w * 0.26, w * 0.52));
                tick.lineTo(o + QPointF(w * 0.43, w * 0.69));
                tick.lineTo(o + QPointF(w * 0.75, w * 0.34));
                painter->drawPath(tick);
            }
        }
        painter->restore();
    }
};

}  // namespace

// The values are matched to the fields of ThemeVariables by position alone, so a new field needs
// its value at the same place here and in darkTheme. Most neighbours are colours too, and a
// swapped pair would still compile. The object is made at the first call, and its address stays
// the same, which `current` relies on.
const ThemeVariables& lightTheme() {
    static const ThemeVariables theme{
        "light",
        QColor("#ffffff"),  // background
        QColor("#18181b"),  // foreground
        QColor("#f4f4f5"),  // muted
        QColor("#71717a"),  // muted foreground
        QColor("#2563eb"),  // primary
        QColor("#ffffff"),  // primary foreground
        QColor("#f4f4f5"),  // secondary
        QColor("#18181b"),  // secondary foreground
        QColor("#ececee"),  // accent
        QColor("#18181b"),  // accent foreground
        QColor("#dc2626"),  // destructive
        QColor("#ffffff"),  // destructive foreground
        QColor("#e4e4e7"),  // border
        QColor("#d4d4d8"),  // input
        QColor("#3b82f6"),  // ring
        QColor("#ffffff"),  // popover
        QColor("#18181b"),  // popover foreground
        QColor(0, 0, 0, 80),  // overlay
        6,
    };
    return theme;
}

const ThemeVariables& darkTheme() {
    static const ThemeVariables theme{
        "dark",
        QColor("#1c1c1f"),  // background
        QColor("#ececee"),  // foreground
        QColor("#2a2a2e"),  // muted
        QColor("#9d9da6"),  // muted foreground
        QColor("#3b82f6"),  // primary
        QColor("#ffffff"),  // primary foreground
        QColor("#2a2a2e"),  // secondary
        QColor("#ececee"),  // secondary foreground
        QColor("#323237"),  // accent
        QColor("#ececee"),  // accent foreground
        QColor("#ef4444"),  // destructive
        QColor("#ffffff"),  // destructive foreground
        QColor("#313136"),  // border
        QColor("#3c3c42"),  // input
        QColor("#60a5fa"),  // ring
        QColor("#232327"),  // popover
        QColor("#ececee"),  // popover foreground
        QColor(0, 0, 0, 140),  // overlay
        6,
    };
    return theme;
}

// Only "light" gives the light set; every other text, the empty one included, gives the dark set.
const ThemeVariables& themeVariables(const QString& effective) {
    return effective == u"light" ? lightTheme() : darkTheme();
}

// Usable before applyTheme has run: the dark set stands in until then.
const ThemeVariables& currentTheme() {
    return current ? *current : darkTheme();
}

// Returns the template with each "@name" replaced by a value of `t`. The selectors match the
// dynamic properties that widgets carry ("slot", "look", "variant", "controlSize",
// "groupPosition", "focusRing"), so a name changed here must change where it is set as well. A
// widget that is already polished takes a new property value only after another polish, as
// setStyleProperty does.
QString themeStyleSheet(const ThemeVariables& t) {
    // Order matters among rules of equal weight, where the later one wins. The tab trigger's muted
    // colour follows the rule it shares with buttons and so replaces the foreground colour there.
    // The focusRing rules follow the :checked ones, so a chosen tab with keyboard focus gets the
    // ring colour on its border and not the plain one.
    QString s = QStringLiteral(R"(
QMainWindow, QDialog { background: @bg; }
QToolTip { background: @fg; color: @bg; border: none; padding: 4px 8px; border-radius: @rpx; font-size: 12px; }

*[look="button"], *[slot="toggle-group-item"], *[slot="tabs-trigger"] {
  border: 1px solid transparent; border-radius: @rpx; padding: 0 10px; font-weight: 500;
  background: transparent; color: @fg; outline: none;
}
*[look="button"][variant="default"] { background: @primary; color: @primaryFg; }
*[look="button"][variant="default"]:hover { background: @primaryHover; }
*[look="button"][variant="outline"] { background: @bg; border-color: @input; }
*[look="button"][variant="outline"]:hover { background: @accent; }
*[look="button"][variant="secondary"] { background: @secondary; color: @secondaryFg; }
*[look="button"][variant="secondary"]:hover { background: @accent; }
*[look="button"][variant="ghost"]:hover { background: @accent; }
*[look="button"][variant="destructive"] { background: @destructive; color: @destructiveFg; }
*[look="button"][variant="destructive"]:hover { background: @destructiveHover; }
*[look="button"][variant="link"] { color: @primary; padding: 0 2px; }
*[look="button"][variant="link"]:hover { text-decoration: underline; }
*[look="button"][controlSize="xs"], *[look="button"][controlSize="sm"] { padding: 0 8px; font-size: 12px; }
*[look="button"][controlSize="lg"] { padding: 0 14px; }
*[look="button"][controlSize="icon"], *[look="button"][controlSize="icon-xs"], *[look="button"][controlSize="icon-sm"],
*[look="button"][controlSize="icon-lg"] { padding: 0; }
*[look="button"][groupPosition="first"] { border-top-right-radius: 0; border-bottom-right-radius: 0; }
*[look="button"][groupPosition="middle"] { border-radius: 0; border-left-width: 0; }
*[look="button"][groupPosition="last"] { border-top-left-radius: 0; border-bottom-left-radius: 0; border-left-width: 0; }

*[slot="toggle-group-item"]:hover { background: @muted; color: @mutedFg; }
*[slot="toggle-group-item"]:checked { background: @accent; color: @accentFg; }
*[slot="toggle-group-item"][variant="outline"] { border-color: @input; }
*[slot="toggle-group-item"][groupPosition="first"] { border-top-right-radius: 0; border-bottom-right-radius: 0; }
*[slot="toggle-group-item"][groupPosition="middle"] { border-radius: 0; border-left-width: 0; }
*[slot="toggle-group-item"][groupPosition="last"] { border-top-left-radius: 0; border-bottom-left-radius: 0; border-left-width: 0; }
*[slot="toggle-group-item"][controlSize="sm"] { padding: 0 6px; font-size: 12px; }

*[slot="tabs-list"][variant="default"] { background: @muted; border-radius: @rpx; }
*[slot="tabs-trigger"] { color: @mutedFg; }
*[slot="tabs-trigger"]:hover { color: @fg; }
*[slot="tabs-trigger"][variant="default"]:checked { background: @bg; color: @fg; border-color: @border; }
*[slot="tabs-trigger"][variant="line"] { border-radius: 0; border-width: 0 0 2px 0; border-style: solid; border-color: transparent; }
*[slot="tabs-trigger"][variant="line"]:checked { color: @fg; border-color: @fg; }

*[slot="toggle-group-item"][focusRing="true"]:focus, *[slot="tabs-trigger"][focusRing="true"]:focus { border-color: @ring; }

*[slot="input"] {
  background: transparent; border: 1px solid @input; border-radius: @rpx; padding: 0 8px;
  selection-background-color: @primary; selection-color: @primaryFg;
}
*[slot="input"]:focus { border-color: @ring; }
*[slot="input"]:disabled { color: @mutedFg; }

QComboBox[slot="select-trigger"] {
  background: transparent; border: 1px solid @input; border-radius: @rpx; padding: 0 26px 0 8px;
}
QComboBox[slot="select-trigger"]:hover { background: @muted; }
QComboBox[slot="select-trigger"][focusRing="true"]:focus { border-color: @ring; }
QComboBox[slot="select-trigger"]:disabled { color: @mutedFg; }
QComboBox[slot="select-trigger"][controlSize="sm"] { font-size: 12px; }
QComboBox[slot="select-trigger"]::drop-down { border: none; width: 24px; }
QComboBox[slot="select-trigger"]::down-arrow { image: none; width: 0; height: 0; }
*[slot="select-content"] { background: transparent; color: @popoverFg; border: none; padding: 0; outline: none; }

*[slot="dialog-content"], *[slot="alert-dialog-content"] { background: @bg; }
*[slot="dialog-title"], *[slot="alert-dialog-title"] { font-size: 15px; font-weight: 600; }
*[slot="dialog-description"], *[slot="alert-dialog-description"] { color: @mutedFg; }
*[slot="dialog-overlay"], *[slot="alert-dialog-overlay"] { background: @overlay; }

*[slot="popover-content"] {
  background: @popover; color: @popoverFg; border: 1px solid @border; border-radius: @rpx;
}
*[slot="popover-title"] { font-weight: 600; }
*[slot="tooltip-content"] { background: @fg; color: @bg; border-radius: @rpx; }
*[slot="tooltip-content"] QLabel { color: @bg; font-size: 12px; background: transparent; }
*[slot="tooltip-content"] QLabel[slot="kbd"] {
  background: @kbd; border-radius: 3px; padding: 0 4px; font-size: 11px;
}

QMenu { background: @popover; border: 1px solid @border; border-radius: @rpx; padding: 4px; }
QMenu::item { padding: 5px 16px 5px 8px; border-radius: 4px; background: transparent; }
QMenu::item:selected { background: @accent; }
QMenu::item:disabled { color: @mutedFg; }
QMenu::separator { height: 1px; background: @border; margin: 4px -4px; }
QMenu::icon { padding-left: 8px; }
QMenuBar[slot="menubar"] { background: transparent; border: none; spacing: 2px; padding: 0; margin: 0; }
QMenuBar[slot="menubar"]::item {
  padding: 0 8px; margin: 0; border-radius: 4px;
  background: transparent; color: @fg;
}
QMenuBar[slot="menubar"]::item:selected, QMenuBar[slot="menubar"]::item:pressed { background: @accent; }

*[slot="slider-track"] { background: @muted; border-radius: 2px; }
*[slot="slider-range"] { background: @primary; border-radius: 2px; }
*[slot="slider-thumb"] { background: @bg; border: 1px solid @primary; border-radius: 7px; }
*[slot="slider-thumb"]:focus { border: 2px solid @ring; }

*[slot="separator"] { background: @border; border: none; }

QScrollArea[slot="scroll-area"] { background: transparent; border: none; }
*[slot="scroll-area-viewport"] { background: transparent; }
QScrollBar[slot="scroll-area-scrollbar"] { background: transparent; border: none; margin: 0; }
QScrollBar[slot="scroll-area-scrollbar"]:vertical { width: 10px; }
QScrollBar[slot="scroll-area-scrollbar"]:horizontal { height: 10px; }
QScrollBar[slot="scroll-area-scrollbar"]::handle { background: @border; border-radius: 4px; margin: 1px; }
QScrollBar[slot="scroll-area-scrollbar"]::handle:vertical { min-height: 24px; }
QScrollBar[slot="scroll-area-scrollbar"]::handle:horizontal { min-width: 24px; }
QScrollBar[slot="scroll-area-scrollbar"]::add-line, QScrollBar[slot="scroll-area-scrollbar"]::sub-line { width: 0; height: 0; border: none; }
QScrollBar[slot="scroll-area-scrollbar"]::add-page, QScrollBar[slot="scroll-area-scrollbar"]::sub-page { background: transparent; }

*[slot="panel-header-title"] { font-size: 13px; font-weight: 600; }
*[slot="empty-state-media"] { background: @muted; border-radius: @rpx; }
*[slot="empty-state-title"] { font-size: 13px; font-weight: 600; }
*[slot="empty-state-description"] { color: @mutedFg; font-size: 12px; }
)");
    // Hovering darkens on the light theme and lightens on the dark one. The light destructive
    // colour #dc2626 has an HSV value of 220, and darker(110) brings it to 200. The dark primary
    // #3b82f6 has 246, which lighter(112) would push past 255; Qt then takes the excess off the
    // saturation, so the colour turns paler.
    const auto hover = [](const QColor& c, bool lighten) { return lighten ? c.lighter(112) : c.darker(110); };
    const bool dark = t.name == u"dark";
    // A name that begins with another name must stand before it, since the replacements run in
    // this order and match plain text. With "@primary" first, "@primaryHover" would become
    // "#2563ebHover" in the light theme. The order is also why this is an array and not a sorted
    // map. "@kbd" is the background colour at alpha 60 of 255, laid over the tooltip, whose own
    // background is the foreground colour. "@rpx" carries its unit, so a radius of 6 becomes
    // "6px".
    const std::pair<const char*, QString> vars[] = {
        {"@primaryHover", css(hover(t.primary, dark))},
        {"@primaryFg", css(t.primaryForeground)},
        {"@primary", css(t.primary)},
        {"@secondaryFg", css(t.secondaryForeground)},
        {"@secondary", css(t.secondary)},
        {"@destructiveHover", css(hover(t.destructive, dark))},
        {"@destructiveFg", css(t.destructiveForeground)},
        {"@destructive", css(t.destructive)},
        {"@accentFg", css(t.accentForeground)},
        {"@accent", css(t.accent)},
        {"@mutedFg", css(t.mutedForeground)},
        {"@muted", css(t.muted)},
        {"@popoverFg", css(t.popoverForeground)},
        {"@popover", css(t.popover)},
        {"@border", css(t.border)},
        {"@input", css(t.input)},
        {"@ring", css(t.ring)},
        {"@overlay", css(t.overlay)},
        {"@kbd", css(withAlpha(t.background, 60))},
        {"@rpx", QString::number(t.radius) + "px"},
        {"@bg", css(t.background)},
        {"@fg", css(t.foreground)},
    };
    // Each pass replaces all places where the name occurs. No value contains an "@", so text put
    // in by one pass is not changed by a later one.
    for (const auto& [name, value] : vars) s.replace(QLatin1String(name), value);
    return s;
}

QStringList interfaceFontFamilies() {
    // In order of preference: Qt turns to the second family for what the first can't supply.
    return {QStringLiteral("Instrument Sans Variable"), QStringLiteral("Geist Variable")};
}

// Can be called again to switch themes at run time. The style and the font are then left alone
// where they already fit, and only the colours are built anew.
void applyTheme(const QString& effective) {
    const ThemeVariables& t = themeVariables(effective);
    // Set before the test for an application, so currentTheme answers correctly even when there is
    // no QApplication to style.
    current = &t;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    registerInterfaceFonts();
    // The property on the application marks the style as installed. A later switch needs no new
    // one, because ThemeStyle asks for the current colours when it paints. QApplication takes
    // ownership of the style.
    if (!app->property("themeStyle").toBool()) {
        QApplication::setStyle(new ThemeStyle);
        app->setProperty("themeStyle", true);
    }

    // The palette colours what the style sheet has no rule for, such as parts that Fusion draws
    // itself.
    QPalette p;
    // Active and Inactive get the same colours, so a window doesn't change its look when it loses
    // the focus. Disabled differs only in the three text roles WindowText, Text and ButtonText,
    // which turn to the muted foreground.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = g == QPalette::Disabled;
        const QColor text = disabled ? t.mutedForeground : t.foreground;
        p.setColor(g, QPalette::Window, t.background);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, t.background);
        p.setColor(g, QPalette::AlternateBase, t.muted);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, t.secondary);
        p.setColor(g, QPalette::ButtonText, disabled ? t.mutedForeground : t.secondaryForeground);
        p.setColor(g, QPalette::BrightText, t.destructiveForeground);
        p.setColor(g, QPalette::Highlight, t.primary);
        p.setColor(g, QPalette::HighlightedText, t.primaryForeground);
        // Tooltips are inverted, with the background colour as text on the foreground colour, as
        // in the QToolTip rule of the style sheet.
        p.setColor(g, QPalette::ToolTipBase, t.foreground);
        p.setColor(g, QPalette::ToolTipText, t.background);
        p.setColor(g, QPalette::PlaceholderText, t.mutedForeground);
        p.setColor(g, QPalette::Link, t.primary);
        p.setColor(g, QPalette::LinkVisited, t.primary);
        // The shades for raised and sunken edges come from the border and input colours, so they
        // follow the theme. For Dark, darker(120) takes the input colour's HSV value from 216 to
        // 180 in the light theme and from 66 to 55 in the dark one.
        p.setColor(g, QPalette::Light, t.border.lighter(120));
        p.setColor(g, QPalette::Midlight, t.border);
        p.setColor(g, QPalette::Mid, t.input);
        p.setColor(g, QPalette::Dark, t.input.darker(120));
        p.setColor(g, QPalette::Shadow, QColor(0, 0, 0, 120));
    }
    QApplication::setPalette(p);
    // The compact controls (28 px high) are made for 13 px text.
    QFont font = QApplication::font();
    // A new application font makes widgets update their fonts and layouts, so it is set only when
    // size or families differ. A font sized in points reports a pixel size of -1 and so counts as
    // different. Starting from the present font keeps its other attributes.
    if (font.pixelSize() != 13 || font.families() != interfaceFontFamilies()) {
        font.setFamilies(interfaceFontFamilies());
        font.setPixelSize(13);
        QApplication::setFont(font);
    }
    // Setting the sheet restyles the existing widgets, so open windows change at once. It replaces
    // the application's whole style sheet; rules set there by other code would be lost at the next
    // switch.
    app->setStyleSheet(themeStyleSheet(t));
    // Records the name of the set in use and not the argument: any text other than "light" is
    // stored as "dark".
    app->setProperty("theme", t.name);
}

}  // namespace tovasco::ui
