/*
 * Builds a searchable grid of icon buttons that follows a chosen style, category and search text.
 * The setters store the new state and end in refresh(), which compares that state and the loaded
 * engine data with what is on screen and redraws only what differs. User input arrives through the
 * child widgets' signals and takes the same setters as calls from code. Loads run in the
 * background; the engine's listener calls refresh() again when a set arrives. A clicked default
 * tile emits picked, which the browser passes on.
 */
#include "features/library/icon_browser.h"

#include "render/icon_sets.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/toggle_group.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>
#include <optional>

namespace tovasco::ui {

namespace engine = tovasco::engine;

namespace {

const QString kAll = QStringLiteral("all");
const QString kFill = QStringLiteral("fill");
const QString kOutline = QStringLiteral("outline");

// Whatever is not exactly "fill" becomes "outline", the empty string and "Fill" included, so
// style_ in the browser holds one of two values and can be compared directly.
QString normalStyle(const QString& style) { return style == kFill ? kFill : kOutline; }

}  // namespace

// ---------------------------------------------------------------- tile

IconTile::IconTile(const IconTileInfo& info, QWidget* parent)
    : Button(QString(), ButtonVariant::Ghost, ButtonSize::IconLg, parent), name_(info.name), style_(info.style) {
    setSlot(this, "icon-tile");
    setToolTip(info.label);
    setAccessibleName(info.label);
    setFlat(true);
    // The text colour is drawn into the picture here, so a tile can't follow a later palette
    // change; the browser makes new tiles instead.
    const QString color = palette().color(QPalette::WindowText).name(QColor::HexRgb);
    const QImage image = engine::iconImage(info.name, color, 2, info.style);
    // Without an image the button stays blank but keeps its tooltip and accessible name, and it
    // can still be clicked.
    if (!image.isNull()) {
        Button::setIcon(QIcon(QPixmap::fromImage(image)));
        setIconSize(QSize(20, 20));
    }
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT picked(name_, style_); });
}

// ---------------------------------------------------------------- browser

IconBrowser::IconBrowser(IconBrowserOptions options, QWidget* parent)
    : QWidget(parent),
      style_(normalStyle(options.initialStyle)),
      columns_(options.columns == 6 ? 6 : 4),
      tileMaker_(std::move(options.tileMaker)),
      autofocus_(options.autofocus) {
    setSlot(this, "icon-browser");

    root_ = new QVBoxLayout(this);
    QVBoxLayout* root = root_;
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(8);

    styleToggle_ = new ToggleGroup(ToggleGroup::Single, this);
    setSlot(styleToggle_, "icon-browser-style");
    styleToggle_->setAccessibleName(QStringLiteral("Icon style"));
    styleToggle_->setVariant(ToggleVariant::Outline);
    styleToggle_->setSize(ToggleSize::Sm);
    styleToggle_->addItem(kOutline, QStringLiteral("Outline"));
    styleToggle_->addItem(kFill, QStringLiteral("Filled"));
    styleToggle_->setValue(style_);
    root->addWidget(styleToggle_);

    searchField_ = new Input(this);
    searchField_->setAccessibleName(QStringLiteral("Search icons"));
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    root->addWidget(searchField_);

    categorySelect_ = new Select(this);
    categorySelect_->setAccessibleName(QStringLiteral("Icon category"));
    categorySelect_->setSize(SelectSize::Sm);
    root->addWidget(categorySelect_);

    loadingRow_ = new QWidget(this);
    setSlot(loadingRow_, "icon-browser-loading");
    auto* loading = new QHBoxLayout(loadingRow_);
    loading->setContentsMargins(0, 8, 0, 8);
    spinner_ = new QProgressBar(loadingRow_);
    setSlot(spinner_, "spinner");
    // An equal minimum and maximum of 0 is how QProgressBar shows a busy state without a known
    // length.
    spinner_->setRange(0, 0);  // indeterminate
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(16, 16);
    spinner_->setAccessibleName(QStringLiteral("Loading"));
    loading->addWidget(spinner_);
    auto* loadingText = new QLabel(QStringLiteral("Loading icons…"), loadingRow_);
    setSlot(loadingText, "icon-browser-loading-text");
    loading->addWidget(loadingText, 1);
    root->addWidget(loadingRow_);

    message_ = new QLabel(this);
    setSlot(message_, "icon-browser-empty");
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    root->addWidget(message_);

    hint_ = new QLabel(QStringLiteral("Popular icons. Search or pick a category to see more."), this);
    setSlot(hint_, "icon-browser-hint");
    hint_->setWordWrap(true);
    root->addWidget(hint_);

    scroll_ = new ScrollArea(this);
    grid_ = new QWidget;
    setSlot(grid_, "icon-grid");
    grid_->setAccessibleName(QStringLiteral("Icons"));
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(4);
    // Rows keep their height at the top when the browser is taller than its icons.
    gridLayout_->setAlignment(Qt::AlignTop);
    scroll_->setContent(grid_);
    // The stretch of 1 gives the grid the spare height while it is visible; setGridShown() hands
    // that height to the filler when it is hidden.
    root->addWidget(scroll_, 1);
    // Takes the height the grid leaves while there is no grid, so the
    // controls and the message stay together at the top.
    filler_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    root->addSpacerItem(filler_);

    connect(styleToggle_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        // Pressing the chosen item would leave none chosen: keep the style.
        if (value.isEmpty()) {
            styleToggle_->setValue(style_);
            return;
        }
        setIconStyle(value);
    });
    connect(searchField_, &QLineEdit::textChanged, this, &IconBrowser::setSearchText);
    connect(categorySelect_, &Select::valueChanged, this, &IconBrowser::setCategory);

    // The callback holds a guarded pointer rather than a bare this, so a call that comes after the
    // browser is gone does nothing. The destructor also unregisters it.
    QPointer<IconBrowser> self(this);
    removeListener_ = engine::onIconSetsLoaded([self] {
        if (self) self->refresh();
    });

    // From here on the child widgets exist, so changeEvent() may schedule a refresh. The listener
    // is registered before the loads start, so that a set finishing early is not missed, and the
    // direct refresh() covers data that were already loaded.
    built_ = true;
    startLoads();
    refresh();
}

IconBrowser::~IconBrowser() {
    if (removeListener_) removeListener_();
}

void IconBrowser::startLoads() {
    if (style_ == kFill) {
        engine::loadFilledIcons();
    } else {
        engine::loadOutlineIcons();
        engine::loadOutlineIconCategories();
    }
}

// The outline style needs both its icons and its categories, which load separately; with just one
// of them present the loading row stays. The filled style waits for a single set.
bool IconBrowser::isReady() const {
    if (style_ == kFill) return engine::getFilledIcons() != nullptr;
    return engine::getOutlineIcons() != nullptr && engine::getOutlineIconCategories() != nullptr;
}

void IconBrowser::setIconStyle(const QString& style) {
    const QString next = normalStyle(style);
    if (next == style_) return;
    style_ = next;
    // Category ids belong to one style, so the old choice can't be carried over. It is reset
    // before refresh() filters by it.
    category_ = kAll;
    // style_ already holds the new value, so if the toggle reports this change, the nested call
    // stops at the equality check above.
    if (styleToggle_->value() != style_) styleToggle_->setValue(style_);
    built_ = true;
    startLoads();
    refresh();
}

void IconBrowser::setCategory(const QString& category) {
    // An empty value from the list or a caller means no filter and is stored as "all", so
    // category_ is not left empty.
    const QString next = category.isEmpty() ? kAll : category;
    if (next == category_) return;
    category_ = next;
    refresh();
}

void IconBrowser::setSearchText(const QString& text) {
    if (searchField_->text() != text) {
        // The field's own signal comes back here with the same text.
        searchField_->setText(text);
        // The nested call has by now stored the text and refreshed; going on would only repeat the
        // check. For a typed change the field already matches, so this branch is skipped.
        return;
    }
    if (text == search_) return;
    search_ = text;
    refresh();
}

void IconBrowser::fillCategories() {
    const std::vector<engine::IconCategory> categories = engine::iconCategories(style_);
    const int count = static_cast<int>(categories.size());
    // Rebuilt only when the style or its loaded categories changed, so an
    // open list is not disturbed by unrelated loads.
    if (categoriesStyle_ != style_ || categoriesCount_ != count) {
        // Both markers are stored before the list is touched, so a refresh set off by the list's
        // own signals finds them up to date and does not start a second rebuild.
        categoriesStyle_ = style_;
        categoriesCount_ = count;
        categorySelect_->clearItems();
        categorySelect_->addItem(QStringLiteral("All categories"), kAll);
        for (const engine::IconCategory& c : categories) categorySelect_->addItem(c.title, c.id);
    }
    if (categorySelect_->value() != category_) categorySelect_->setValue(category_);
}

QWidget* IconBrowser::makeTile(const IconTileInfo& info) {
    // Tiles from a custom maker are not connected to picked, so handling their clicks is up to the
    // maker.
    if (tileMaker_) return tileMaker_(info);
    // Created without a parent; adding it to the grid layout in refresh() gives it one, and
    // clearTiles() deletes it.
    auto* tile = new IconTile(info);
    connect(tile, &IconTile::picked, this, &IconBrowser::picked);
    return tile;
}

void IconBrowser::refresh() {
    fillCategories();

    const bool ready = isReady();
    // Text made only of spaces does not count as a search, so the hint can still show and the
    // empty message quotes nothing.
    const bool searching = !search_.trimmed().isEmpty();
    loadingRow_->setVisible(!ready);
    if (!ready) {
        // Switching to a style that has not loaded must not leave the old style's icons behind.
        // This also empties the key, so the tiles are built once the data arrive.
        clearTiles();
        message_->hide();
        hint_->hide();
        setGridShown(false);
        return;
    }

    // "all" exists only in this browser; the engine's search takes an absent category to mean no
    // filter.
    const std::optional<QString> category = category_ == kAll ? std::nullopt : std::optional<QString>(category_);
    QStringList names;
    if (style_ == kFill) {
        if (const engine::FilledIconSetPtr set = engine::getFilledIcons())
            names = engine::searchFilledIcons(*set, search_, resultLimit, category);
    } else {
        if (const engine::OutlineIconSetPtr set = engine::getOutlineIcons())
            names = engine::searchOutlineIcons(*set, search_, resultLimit, category);
    }

    const QString color = palette().color(QPalette::WindowText).name(QColor::HexRgb);
    // A load of another set, or a search giving the same icons, keeps the
    // tiles as they are.
    const QString built = style_ + u'|' + color + u'|' + QString::number(columns_) + u'|' + names.join(u',');
    if (built != builtKey_) {
        clearTiles();
        // Must follow clearTiles(), which empties the key. A key looks like
        // "outline|#202020|4|Heart,Star", so a change in any of these parts leads to new tiles.
        builtKey_ = built;
        int index = 0;
        for (const QString& name : names) {
            const std::optional<QString> markup = engine::iconSvgMarkup(name, color, 2, style_);
            if (!markup) continue;
            QWidget* tile = makeTile({name, style_, engine::iconDisplayName(name), *markup});
            if (!tile) continue;
            // Fills row by row: with 4 columns, index 5 lands in row 1, column 1. The index grows
            // only for tiles really placed, so skipped names leave no gaps.
            gridLayout_->addWidget(tile, index / columns_, index % columns_);
            shown_.append(name);
            ++index;
        }
        // Equal stretch keeps the columns evenly wide, so a single result does not spread over the
        // whole row.
        for (int c = 0; c < columns_; ++c) gridLayout_->setColumnStretch(c, 1);
    }

    // Tests the tiles placed rather than the names found, so the message also appears when every
    // name was skipped.
    if (shown_.isEmpty()) {
        QString text = QStringLiteral("No icons match");
        if (searching) text += QStringLiteral(" “") + search_.trimmed() + QStringLiteral("”");
        text += u'.';
        message_->setText(text);
        message_->show();
        hint_->hide();
        setGridShown(false);
        return;
    }
    message_->hide();
    hint_->setVisible(!searching && category_ == kAll);
    setGridShown(true);
}

void IconBrowser::setGridShown(bool shown) {
    scroll_->setVisible(shown);
    filler_->changeSize(0, 0, QSizePolicy::Minimum, shown ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // A layout does not notice changeSize() on a spacer it already holds; without this it would go
    // on using the old size policy.
    root_->invalidate();
}

void IconBrowser::clearTiles() {
    // takeAt() hands over the item but leaves its widget alive, so both are deleted, the widget
    // first because it is reached through the item.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    shown_.clear();
    builtKey_.clear();
}

void IconBrowser::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Later, not here: the new palette is still being handed to the tiles.
    if (event->type() != QEvent::PaletteChange || !built_ || redrawPending_) return;
    redrawPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            redrawPending_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void IconBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is taken once; hiding and showing the browser again leaves it where the user put it.
    if (autofocus_ && !focused_) {
        focused_ = true;
        searchField_->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace tovasco::ui
