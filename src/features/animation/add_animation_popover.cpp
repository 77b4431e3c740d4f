/*
 * Builds the "Add animation" trigger and, at each opening, a new floating panel with a preset tab,
 * a custom property tab and a footer. A choice in either tab closes the panel first and then calls
 * the matching callback from the options. The panel is held through guarded pointers that turn
 * null once it is deleted, so it can be hidden for a moment before it is gone. For that reason
 * isOpen looks at visibility as well as at the pointer. Presets, properties and footer text are
 * read while opening, so an open panel keeps what it was built with.
 */
#include "features/animation/add_animation_popover.h"

#include "animation/properties.h"
#include "features/animation/animation_panel_logic.h"
#include "features/animation/preset_gallery.h"
#include "features/animation/property_icon.h"
#include "features/properties/right_panel.h"
#include "features/properties/right_panel_icons.h"
#include "features/properties/section.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tabs.h"
#include "shell/primitives/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tovasco::ui::animation {

namespace {

constexpr int kPopoverWidth = 340;
constexpr int kPanelGap = 8;
// Upper limit of a tab's body; open() lowers it further in a short window.
constexpr int kBodyMaxHeight = 460;

const QString kTitle = QStringLiteral("Add animation");

// One property's button of the Custom tab: its icon and label.
class PropertyButton final : public QPushButton {
public:
    PropertyButton(const QString& property, QWidget* parent) : QPushButton(parent) {
        setSlot(this, "button");
        setProperty("variant", "outline");
        setProperty("size", "sm");
        // The button has no text of its own, since its label is a child widget, so assistive tools
        // need the name set here.
        setAccessibleName(addPropertyName(property));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        trackKeyboardFocus(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(6);
        row->addWidget(new PropertyIcon(property, 14, this));
        auto* label = new QLabel(model::propertyLabel(property), this);
        // Lets presses and hovering on the label reach the button underneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = label->font();
        f.setPixelSize(12);
        label->setFont(f);
        row->addWidget(label, 1);
    }
};

// The popover's scrolling body: as tall as its page up to the limit and no
// taller. The tabs' pages ask for their preferred heights, and a scroll
// area's own would otherwise leave empty room under a short window's body.
class BodyScroll final : public ScrollArea {
public:
    using ScrollArea::ScrollArea;
    QSize sizeHint() const override {
        // The minimum is applied last and so wins over the maximum; open() keeps it at or below
        // the maximum, so both hold.
        return ScrollArea::sizeHint().boundedTo(maximumSize()).expandedTo(minimumSize());
    }
};

}  // namespace

// ---------------------------------------------------------------- dashed trigger

DashedAddButton::DashedAddButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setSlot(this, "add-animation-large");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(44);
    trackKeyboardFocus(this);
}

// The width is only a preference: the expanding size policy lets the layout stretch the button
// across the row.
QSize DashedAddButton::sizeHint() const { return {240, 44}; }

// Draws the whole button itself without the style's own painting, so each state (disabled,
// hovered, pressed, focused) has to be handled here.
void DashedAddButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    // Fades everything drawn after it, including the icon and the text.
    if (!isEnabled()) p.setOpacity(0.5);
    const bool hot = isEnabled() && (underMouse() || isDown());
    // Keyboard focus takes precedence over hovering for the border color.
    QPen pen(showsFocusRing(this) ? theme.ring : (hot ? theme.mutedForeground : theme.border), 1, Qt::DashLine);
    // Dash lengths count in pen widths, so with this 1 px pen a dash is 4 px and a gap 3 px.
    pen.setDashPattern({4, 3});
    p.setPen(pen);
    p.setBrush(hot ? theme.accent : Qt::transparent);
    // The half-pixel inset puts the 1 px outline on whole pixels; without it the line would blur
    // and lose its outer half at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius + 2, theme.radius + 2);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int iconSide = 16, gap = 6;
    // Icon, gap and text are centered as one piece. With a width of 240 and a text of 100 px the
    // total is 122, so the icon starts at 59 and the text at 81.
    const int total = iconSide + gap + fm.horizontalAdvance(text());
    const int x = (width() - total) / 2;
    outlineIcon(QStringLiteral("Plus"))
        .paint(&p, QRect(x, (height() - iconSide) / 2, iconSide, iconSide), Qt::AlignCenter,
               isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.setPen(hot ? theme.foreground : theme.mutedForeground);
    p.drawText(QRect(x + iconSide + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---------------------------------------------------------------- popover

AddAnimationPopover::AddAnimationPopover(AddAnimationOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (options_.variant == AddAnimationVariant::Large) {
        trigger_ = new DashedAddButton(kTitle, this);
    } else {
        auto* button = new Button(kTitle, ButtonVariant::Outline, ButtonSize::Xs, this);
        button->setIcon(outlineIcon(QStringLiteral("Plus")));
        trigger_ = button;
    }
    trigger_->setAccessibleName(kTitle);
    trigger_->setProperty("opensPopup", true);
    setSlot(trigger_, "popover-trigger");
    trigger_->setEnabled(!options_.disabled);
    box->addWidget(trigger_);
    // The same button opens and closes the panel.
    connect(trigger_, &QPushButton::clicked, this, [this] { isOpen() ? close() : open(); });
}

AddAnimationPopover::~AddAnimationPopover() {
    // The pointer is already null when a deferred deletion has run, so the panel isn't deleted
    // twice.
    if (content_) delete content_.data();
}

void AddAnimationPopover::setDisabled(bool disabled) {
    // Stored as well as applied to the trigger, because open() can be called directly and checks
    // the option itself.
    options_.disabled = disabled;
    trigger_->setEnabled(!disabled);
    if (disabled) close();
}

// A closed panel may still exist until its deferred deletion runs, so the pointer alone doesn't
// mean open.
bool AddAnimationPopover::isOpen() const { return content_ && content_->isVisible(); }

// Returns the page without a parent; open() hands it to a scroll area. Each offered group gets a
// caption and a grid of two equal columns.
QWidget* AddAnimationPopover::buildCustom() {
    auto* page = new QWidget();
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    for (const PropertyGroupOffer& offer : propertyGroupOffers(options_.properties)) {
        box->addWidget(new properties::Caption(offer.group, page));
        auto* grid = new QWidget(page);
        grid->setAccessibleName(offer.group);
        auto* gridBox = new QGridLayout(grid);
        gridBox->setContentsMargins(0, 0, 0, 4);
        gridBox->setSpacing(6);
        gridBox->setColumnStretch(0, 1);
        gridBox->setColumnStretch(1, 1);
        int index = 0;
        for (const QString& property : offer.properties) {
            auto* button = new PropertyButton(property, grid);
            // Fills row by row: the fourth button, index 3, lands in row 1, column 1.
            gridBox->addWidget(button, index / 2, index % 2);
            ++index;
            connect(button, &QPushButton::clicked, this, [this, property] {
                // The callback is copied out and the panel closed before the call, so the code
                // that adds the property runs with the popover already hidden.
                const auto add = options_.onAddProperty;
                close();
                if (add) add(property);
            });
        }
        box->addWidget(grid);
    }
    // Takes up spare height, so the groups stay together at the top.
    box->addStretch(1);
    return page;
}

void AddAnimationPopover::open() {
    if (options_.disabled || isOpen()) return;
    // A panel from the last opening may be hidden and still waiting for deletion. It is removed at
    // once, so only one exists at a time.
    if (content_) delete content_.data();
    auto* content = new PopoverContent(this);
    content_ = content;
    content->setAccessibleName(kTitle);
    content->setFixedWidth(kPopoverWidth);
    content->box()->setSpacing(10);
    content->box()->addWidget(new PopoverTitle(kTitle, content));

    auto* tabs = new Tabs(Qt::Horizontal, content);
    tabs_ = tabs;
    tabs->list()->setAccessibleName(QStringLiteral("Animation type"));

    auto* gallery = new PresetGallery(options_.presets);
    gallery_ = gallery;
    gallery->setDisabled(options_.disabled);
    gallery->onApply = [this](const model::AnimationPreset& preset) {
        const auto add = options_.onAddPreset;
        close();
        if (add) add(preset);
    };
    const QWidget* window = this->window();
    const int windowHeight = window ? window->height() : 1000;
    // A window 700 px high gives 420, while one of 1000 would give 600 and is cut to 460. The
    // limit is worked out once per opening and doesn't follow a later resize.
    const int bodyMax = std::min(kBodyMaxHeight, int(windowHeight * 0.6));
    auto scrolled = [&](QWidget* page) {
        auto* scroll = new BodyScroll(content);
        scroll->setContent(page);
        scroll->setMaximumHeight(bodyMax);
        // A page that prefers 300 px gets at least that much room. One that prefers 900 is held at
        // exactly bodyMax and scrolls.
        scroll->setMinimumHeight(std::min(bodyMax, page->sizeHint().height()));
        return scroll;
    };
    tabs->addTab(QStringLiteral("presets"), QStringLiteral("Presets"), scrolled(gallery))
        ->setAccessibleName(QStringLiteral("Presets"));
    tabs->addTab(QStringLiteral("custom"), QStringLiteral("Custom"), scrolled(buildCustom()))
        ->setAccessibleName(QStringLiteral("Custom"));
    content->box()->addWidget(tabs);

    auto* footer = new properties::HintText(options_.footer ? options_.footer() : QString(), content);
    footer_ = footer;
    // Without footer text the label is hidden, so it takes no room or spacing in the box.
    footer->setVisible(!footer->text().isEmpty());
    content->box()->addWidget(footer);

    connect(content, &PopoverContent::closed, this, [this, content] {
        // Deletion waits for the event loop, because closing can start from a click on a button
        // inside the panel, which must outlive its own handler. The check skips a panel that a
        // newer one has replaced.
        if (content_ == content) content->deleteLater();
    });
    place();
    // Comes after place() has shown the panel, so the person can type in the search field at once.
    gallery->search()->setFocus(Qt::PopupFocusReason);
}

void AddAnimationPopover::place() {
    if (!content_) return;
    // Has to come before the position is worked out, which depends on the final width.
    content_->adjustSize();
    QWidget* anchor = trigger_;
    // Looks up the parents for the nearest right panel. Without one the trigger itself stays the
    // anchor.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<RightPanel*>(w)) {
            anchor = w;
            break;
        }
    }
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // The panel's right edge ends a gap before the anchor: with an anchor at 1000 and a width of
    // 340 it starts at 652, level with the anchor's top. keepInsideWindow then has the last word
    // on the rectangle.
    QRect wanted(QPoint(a.left() - kPanelGap - content_->width(), a.top()), content_->size());
    content_->setGeometry(keepInsideWindow(wanted, anchor));
    content_->show();
}

void AddAnimationPopover::close() {
    // Only hides the panel; the handler connected in open() takes care of deleting it. Calling
    // this with nothing open does nothing.
    if (content_ && content_->isVisible()) content_->hide();
}

}  // namespace tovasco::ui::animation
