/*
 * Shows presets as tiles in titled sections, narrowed by a category or a search text. A change to
 * either runs rebuild(), which asks presetGalleryView() what to show, updates the controls and
 * makes new tiles. Tiles report pointer and focus through the same two signals, and the gallery
 * answers by letting one preview play at a time. A click hands the tile's preset to onApply. Tiles
 * refer to their presets without copying them, so the presets must outlive the gallery.
 */
#include "features/animation/preset_gallery.h"

#include "features/animation/preset_preview.h"
#include "features/properties/section.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

namespace {
constexpr int kTileHeight = 76;
constexpr int kPictureHeight = 52;
}  // namespace

// ---------------------------------------------------------------- tile

PresetTile::PresetTile(const model::AnimationPreset& preset, QWidget* parent)
    : QAbstractButton(parent), preset_(preset) {
    setSlot(this, "preset-tile");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    const QString name = addPresetName(preset);
    setAccessibleName(name);
    setText(preset.label);
    new Tooltip(this, name);
    trackKeyboardFocus(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTileHeight);
    preview_ = new PresetPreview(preset, this);
}

QSize PresetTile::sizeHint() const { return {96, kTileHeight}; }

QRect PresetTile::pictureBox() const { return QRect(0, 0, width(), kPictureHeight); }

void PresetTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const QRect box = pictureBox();
    // QRect::center() rounds down for even sizes, hence the + 1. In a picture box of 96 by 52 the
    // centre is (47, 25), so a 40 px preview goes to (28, 6), with equal margins of 28 px at the
    // sides and 6 px above and below.
    preview_->move(box.center().x() - previewBoxSide / 2 + 1, box.center().y() - previewBoxSide / 2 + 1);
}

void PresetTile::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverStarted();
    update();
}

void PresetTile::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverEnded();
    update();
}

void PresetTile::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Focus sends the same signal as the pointer, so keyboard users see the preview play as well.
    Q_EMIT hoverStarted();
}

void PresetTile::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    Q_EMIT hoverEnded();
}

void PresetTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF box = QRectF(pictureBox()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A tile focused from the keyboard is not under the mouse, so the playing preview also counts
    // as active. This is why hoverTile() repaints the tile itself and not just its preview.
    const bool active = isEnabled() && (underMouse() || preview_->isPlaying());
    p.setPen(QPen(showsFocusRing(this) ? theme.ring : (active ? theme.ring : theme.border), 1));
    p.setBrush(active ? theme.accent : theme.muted);
    p.drawRoundedRect(box, theme.radius, theme.radius);
    QFont font = this->font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(active ? theme.foreground : theme.mutedForeground);
    // The label gets what is left under the picture after a 4 px gap: 76 − 52 − 4 = 20 px.
    const QRect label(0, kPictureHeight + 4, width(), height() - kPictureHeight - 4);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(preset_.label, Qt::ElideRight, width()));
}

// ---------------------------------------------------------------- gallery

PresetGallery::PresetGallery(std::vector<const model::AnimationPreset*> presets, QWidget* parent)
    : QWidget(parent), presets_(std::move(presets)) {
    setSlot(this, "preset-gallery");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);

    search_ = new Input(this);
    search_->setAccessibleName(QStringLiteral("Search presets"));
    search_->setPlaceholderText(QStringLiteral("Search presets"));
    search_->setClearButtonEnabled(true);
    box->addWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text;
        rebuild();
    });

    categories_ = new ToggleGroup(ToggleGroup::Single, this);
    categories_->setAccessibleName(QStringLiteral("Preset type"));
    categories_->setVariant(ToggleVariant::Outline);
    categories_->setSize(ToggleSize::Sm);
    categories_->setSpacing(0);
    // An item is made once for every category; rebuild() then hides those the current view does
    // not offer.
    for (const model::PresetCategoryInfo& info : model::presetCategories()) {
        auto* item = categories_->addItem(info.id, info.label);
        item->setAccessibleName(info.label);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    box->addWidget(categories_);
    connect(categories_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        // Pressing the chosen category again keeps it.
        if (value.isEmpty()) {
            categories_->setValue(category_);
            return;
        }
        setCategory(value);
    });

    hint_ = new properties::HintText(QString(), this);
    hint_->setWordWrap(true);
    box->addWidget(hint_);

    sections_ = new QWidget(this);
    sectionsBox_ = new QVBoxLayout(sections_);
    sectionsBox_->setContentsMargins(0, 0, 0, 0);
    sectionsBox_->setSpacing(12);
    box->addWidget(sections_);

    noMatch_ = new properties::HintText(QStringLiteral("No presets match"), this);
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setMinimumHeight(48);
    box->addWidget(noMatch_);
    box->addStretch(1);
    rebuild();
}

PresetGallery::~PresetGallery() = default;

void PresetGallery::setDisabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    // Existing tiles are switched in place, which keeps the list as it is; tiles made later read
    // disabled_ in rebuild().
    for (PresetTile* tile : tiles_) tile->setEnabled(!disabled);
}

void PresetGallery::setCategory(const QString& category) {
    if (category_ == category) return;
    category_ = category;
    rebuild();
}

void PresetGallery::rebuild() {
    // Stops the playing preview while its tile is still in place, before the tiles are replaced
    // below.
    hoverTile(nullptr);
    view_ = presetGalleryView(presets_, category_, query_);
    // Outside a search the view may settle on another category than the one asked for, and
    // category_ follows it so that the toggle and the list agree. During a search category_ is
    // left alone, so clearing the text asks for the earlier category again.
    if (!view_.searching && !view_.category.isEmpty()) category_ = view_.category;

    for (ToggleGroupItem* item : categories_->items())
        item->setVisible(std::find(view_.categories.begin(), view_.categories.end(), item->value()) !=
                         view_.categories.end());
    // If this reports a change, setCategory() finds the value equal to category_ and returns, so
    // rebuild() does not run again.
    categories_->setValue(category_);
    categories_->setVisible(!view_.searching && !view_.categories.empty());
    hint_->setText(view_.hint);
    hint_->setVisible(!view_.searching && !view_.hint.isEmpty());
    noMatch_->setVisible(view_.noMatch);

    // Emptied first, so that tiles() does not list tiles that are about to be deleted.
    tiles_.clear();
    while (QLayoutItem* item = sectionsBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // takeAt() removes the block from the layout but not from the screen, so it is hidden
            // at once. Deletion waits for the event loop, because a rebuild may start from inside
            // a signal of one of these tiles.
            w->hide();
            w->deleteLater();
        }
        // The layout gives up ownership of the item it hands out; deleting the item does not
        // delete its widget.
        delete item;
    }
    for (const GallerySection& section : view_.sections) {
        auto* block = new QWidget(sections_);
        auto* blockBox = new QVBoxLayout(block);
        blockBox->setContentsMargins(0, 0, 0, 0);
        blockBox->setSpacing(6);
        auto* heading = new properties::Caption(section.title, block);
        blockBox->addWidget(heading);
        auto* grid = new QWidget(block);
        grid->setAccessibleName(section.name);
        auto* gridBox = new QGridLayout(grid);
        gridBox->setContentsMargins(0, 0, 0, 0);
        gridBox->setHorizontalSpacing(6);
        gridBox->setVerticalSpacing(6);
        // Equal stretch on all three columns keeps a tile at a third of the width even in a
        // section with just one or two presets.
        for (int c = 0; c < 3; ++c) gridBox->setColumnStretch(c, 1);
        int index = 0;
        for (const model::AnimationPreset* preset : section.presets) {
            auto* tile = new PresetTile(*preset, grid);
            tile->setEnabled(!disabled_);
            // Fills row by row: index 4 goes to row 1, column 1.
            gridBox->addWidget(tile, index / 3, index % 3);
            ++index;
            connect(tile, &PresetTile::hoverStarted, this, [this, tile] { hoverTile(tile); });
            connect(tile, &PresetTile::hoverEnded, this, [this, tile] { unhoverTile(tile); });
            connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                if (disabled_ || !onApply) return;
                // Refers to the preset itself, not to anything inside the tile, so it stays valid
                // if onApply leads to a rebuild.
                const model::AnimationPreset& chosen = tile->preset();
                onApply(chosen);
            });
            tiles_.push_back(tile);
        }
        blockBox->addWidget(grid);
        sectionsBox_->addWidget(block);
    }
}

// The one place that starts and stops previews. The old tile stops before the new one starts, and
// null just stops. hovered_ is a QPointer, so it turns null by itself if the tile is destroyed.
void PresetGallery::hoverTile(PresetTile* tile) {
    if (hovered_ == tile) return;
    if (hovered_) {
        hovered_->preview()->setPlaying(false);
        hovered_->update();
    }
    hovered_ = tile;
    if (tile) {
        tile->preview()->setPlaying(true);
        tile->update();
    }
}

void PresetGallery::unhoverTile(PresetTile* tile) {
    // Ignores an end signal from a tile that has already lost its turn. If A has focus and the
    // pointer enters B, B plays; A losing focus afterwards must not stop B.
    if (hovered_ == tile) hoverTile(nullptr);
}

}  // namespace tovasco::ui::animation
