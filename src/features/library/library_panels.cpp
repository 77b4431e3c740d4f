/*
 * Builds the editor's left side: a column of section tabs, a stack that shows the chosen section's
 * page, and the Elements and Text pages, which offer library items for insertion. The rail and the
 * stack do not talk to each other; both read `leftTab` from the shared EditorUiStore and sync
 * again when it reports a change. Elements and Text each hold a small view state (the open
 * section, and in Elements the search text too), and changing it replaces the body widget with a
 * new one built from that state. Insertions leave through LibraryPanelHooks, which ties the panels
 * to an Editor without their knowing it. The outline icon set arrives separately: Elements asks
 * for it when the view needs it, and a listener rebuilds the view once it is there.
 */
#include "features/library/library_panels.h"

#include "document/ui_state.h"
#include "features/library/icon_browser.h"
#include "features/library/library_insert.h"
#include "features/library/library_search.h"
#include "render/icon_sets.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

// Compared with `section_` in several places, so the key in elementsSections() must stay equal to
// it.
const QString kIcons = QStringLiteral("icons");

// Keys are what `section_` holds and what libraryItemsOfSection() is asked for; the second value
// is the heading of the opened view. The overview and the search spell their own headings, so a
// changed title has to be changed there too.
const std::vector<std::pair<QString, QString>>& elementsSections() {
    static const std::vector<std::pair<QString, QString>> sections = {{"shapes", "Shapes"},
                                                                      {"stickers", "Stickers"},
                                                                      {"decor", "Decorations"},
                                                                      {"lines", "Lines & arrows"},
                                                                      {"icons", "Icons"}};
    return sections;
}

// A key that is not in the table comes back unchanged, so its view still gets a heading.
QString elementsTitle(const QString& section) {
    for (const auto& [value, title] : elementsSections())
        if (value == section) return title;
    return section;
}

// Eight names fill exactly two rows of the overview's four-column icon grid.
const QStringList& featuredIcons() {
    static const QStringList icons{"Heart", "Star", "Sparkles", "Zap", "CircleCheck", "ArrowRight", "Play", "Rocket"};
    return icons;
}

// Only ever shortens the list: a section with 4 items asked for 6 gives those 4, with no null
// padding for the tile grids to handle.
std::vector<const LibraryItem*> firstItems(const QString& section, size_t count) {
    auto items = libraryItemsOfSection(section);
    if (items.size() > count) items.resize(count);
    return items;
}

// Takes the panel's body pointer by reference, so after the call the member already points at the
// new, empty widget and the caller can put a layout on it. Pointers to widgets inside the former
// body must not be used after this.
void clearLayout(QWidget*& body, ScrollArea* scroll) {
    body = new QWidget;
    setSlot(body, "library-body");
    scroll->setContent(body);
}

QLabel* viewTitle(const QString& text) {
    auto* label = new QLabel(text);
    setSlot(label, "library-view-title");
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

Button* backButton(const QString& label) {
    auto* back = new Button(QStringLiteral("\u2190 ") + label);
    back->setVariant(ButtonVariant::Ghost);
    back->setSize(ButtonSize::Sm);
    back->setAccessibleName(label);
    return back;
}

// Fills row by row from a running index: with 4 columns, index 5 lands in row 5 / 4 = 1, column 5
// % 4 = 1. `columns` must be above zero, since it is the divisor.
QWidget* iconGrid(const QStringList& names, const LibraryItemAction& action, int columns, bool withLabel,
                  bool lowerCase) {
    auto* grid = new QWidget;
    setSlot(grid, "library-icon-grid");
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Equal stretch on every column, used or not, keeps tiles at the same share of the width. Two
    // search hits in a four-column grid stay a quarter wide each instead of growing to half.
    for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
    int i = 0;
    for (const QString& name : names) {
        auto* tile = new IconItemTile(name, QStringLiteral("outline"), action, withLabel, lowerCase);
        if (withLabel) tile->setFixedHeight(64);
        layout->addWidget(tile, i / columns, i % columns);
        ++i;
    }
    return grid;
}

QWidget* loadingIconsRow() {
    auto* row = new QWidget;
    setSlot(row, "library-icons-loading");
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 8);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state, which shows activity
    // without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 16);
    spinner->setAccessibleName(QStringLiteral("Loading icons…"));
    h->addWidget(spinner);
    h->addWidget(libraryNote(QStringLiteral("Loading icons…")), 1);
    return row;
}

// Simple line glyphs for the rail, drawn in a 20 x 20 box.
void paintSectionGlyph(QPainter& p, const QString& value, const QRectF& box, const QColor& ink) {
    // The translate and scale below would otherwise leak into what the caller paints next, such as
    // the tab's label, so the painter state is saved here and restored at the end.
    p.save();
    p.translate(box.topLeft());
    // Maps the 20 x 20 design box onto the target box. The pen is scaled along with the shapes: in
    // a 40 x 40 box the 1.6 stroke comes out 3.2 wide. A box that is not square stretches the
    // glyph.
    p.scale(box.width() / 20, box.height() / 20);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (value == QLatin1String("templates")) {
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 2, 2);
        p.drawLine(QPointF(3, 8), QPointF(17, 8));
        p.drawLine(QPointF(9, 8), QPointF(9, 17));
    } else if (value == QLatin1String("layers")) {
        p.drawPolygon(QPolygonF({{10, 3}, {17, 7}, {10, 11}, {3, 7}}));
        p.drawPolyline(QPolygonF({{3, 10.5}, {10, 14.5}, {17, 10.5}}));
        p.drawPolyline(QPolygonF({{3, 14}, {10, 18}, {17, 14}}));
    } else if (value == QLatin1String("text")) {
        p.drawPolyline(QPolygonF({{4, 6}, {4, 4}, {16, 4}, {16, 6}}));
        p.drawLine(QPointF(10, 4), QPointF(10, 16));
        p.drawLine(QPointF(7, 16), QPointF(13, 16));
    } else if (value == QLatin1String("elements")) {
        p.drawEllipse(QRectF(3, 3, 6.5, 6.5));
        p.drawRoundedRect(QRectF(11, 11, 6, 6), 1, 1);
        p.drawPolygon(QPolygonF({{14, 3}, {17.5, 9}, {10.5, 9}}));
        p.drawPolygon(QPolygonF({{6.25, 11}, {9.5, 14}, {6.25, 17}, {3, 14}}));
    } else if (value == QLatin1String("media")) {
        p.drawRoundedRect(QRectF(3, 4, 14, 12), 2, 2);
        p.drawEllipse(QRectF(6, 7, 3, 3));
        p.drawPolyline(QPolygonF({{3.5, 15}, {9, 10.5}, {12, 13}, {14, 11.5}, {16.5, 14}}));
    } else {
        // The fallback for any key without a branch above. "brand" is drawn this way, and so would
        // a newly added section be until it gets its own branch.
        QPainterPath drop;
        drop.moveTo(10, 3);
        drop.cubicTo(13, 7, 16, 9.5, 16, 12.5);
        drop.cubicTo(16, 15.8, 13.3, 17.5, 10, 17.5);
        drop.cubicTo(6.7, 17.5, 4, 15.8, 4, 12.5);
        drop.cubicTo(4, 9.5, 7, 7, 10, 3);
        p.drawPath(drop);
    }
    p.restore();
}

// One rail tab: the section's glyph over its tiny label.
class RailTab : public QAbstractButton {
public:
    RailTab(const LeftPanelSection& section, QWidget* parent) : QAbstractButton(parent), value_(section.value) {
        setSlot(this, "left-panel-tab");
        // paintEvent() draws the label from text(), so this is the visible caption as well as the
        // button's text.
        setText(section.label);
        setAccessibleName(section.label);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The offsets in paintEvent() are laid out for this size: the glyph takes y 8 to 28 and
        // the label y 31 to 47 of the 52 pixels.
        setFixedSize(60, 52);
        new Tooltip(this, section.label, Side::Right);
    }

protected:
    // Paints the whole tab itself, back to front: the rounded background, the focus ring, the
    // glyph, then the label. The checked colour wins over the hover colour when both apply.
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 2, -4, -2);
        if (isChecked() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isChecked() ? t.secondary : t.accent);
            p.drawRoundedRect(r, t.radius, t.radius);
        }
        if (hasFocus() && keyboardFocus_) {
            p.setPen(QPen(t.ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, t.radius, t.radius);
        }
        const QColor ink = isChecked() ? t.foreground : t.mutedForeground;
        // Centres the glyph: with a width of 60 the box starts at x = 30 - 10 = 20, and at 20 x 20
        // the glyph is drawn at its design size.
        paintSectionGlyph(p, value_, QRectF(width() / 2.0 - 10, 8, 20, 20), ink);
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Medium);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 31, width(), 16), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent* e) override {
        // The background depends on underMouse(), so entering and leaving must each ask for a
        // repaint.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
    // The focus ring shows only when the keyboard brought the focus.
    void focusInEvent(QFocusEvent* e) override {
        // The flag is not reset when focus leaves; paintEvent() also tests hasFocus(), so a stale
        // value draws no ring.
        keyboardFocus_ = isKeyboardFocus(e->reason());
        QAbstractButton::focusInEvent(e);
    }

private:
    QString value_;
    bool keyboardFocus_ = false;
};

// Fits the (painter, box, ink) form that LibraryTile::setPreviewPainter() is given, so the plain
// text tiles can reuse the rail's text glyph.
void paintTextGlyph(QPainter& p, const QRectF& box, const QColor& ink) {
    paintSectionGlyph(p, QStringLiteral("text"), box, ink);
}

}  // namespace

// The one list behind both the rail's tabs and the panel's pages, so an entry added here gets a
// tab and a page together. `value` is what gets stored in and compared with `leftTab`; `label` is
// only shown.
const std::vector<LeftPanelSection>& leftPanelSections() {
    static const std::vector<LeftPanelSection> sections = {{"templates", "Templates"}, {"layers", "Layers"},
                                                           {"text", "Text"},           {"elements", "Elements"},
                                                           {"media", "Media"},         {"brand", "Brand"}};
    return sections;
}

model::LayerPtr insertLibraryItem(Editor& editor, const QString& id, std::optional<model::Point> point) {
    // The playback time is read at the moment of the call, so each insertion uses the clock as it
    // stands then.
    return insertLibraryItem(editor.project(), editor.ui(), id, point, editor.playback().state().timeMs);
}

// The callbacks and `ui` hold plain pointers into the editor and are copied on into panels and
// button handlers, so the editor must outlive all of those.
LibraryPanelHooks libraryPanelHooks(Editor& editor) {
    LibraryPanelHooks hooks;
    hooks.ui = &editor.ui();
    Editor* e = &editor;
    // Passes no point, which leaves the placing to the default, and drops the returned layer
    // because the hook's callers have no use for it.
    hooks.insert = [e](const QString& id) { insertLibraryItem(*e, id); };
    hooks.importCaptions = [e] { e->openDialog(QStringLiteral("captions")); };
    return hooks;
}

// ---------------------------------------------------------------- rail

LeftPanelNav::LeftPanelNav(model::EditorUiStore& ui, QWidget* parent) : QWidget(parent), ui_(ui) {
    setSlot(this, "left-panel-nav");
    setProperty("role", "navigation");
    setAccessibleName(QStringLiteral("Editor sections"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 8, 2, 8);
    strip_ = new QWidget;
    setSlot(strip_, "left-panel-tabs");
    strip_->setProperty("role", "tablist");
    strip_->setAccessibleName(QStringLiteral("Left panel sections"));
    auto* tabs = new QVBoxLayout(strip_);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(4);
    for (const LeftPanelSection& s : leftPanelSections()) {
        auto* tab = new RailTab(s, strip_);
        // The arrow keys are pressed on the tab that has focus, not on the rail, so the rail has
        // to watch its tabs to see them.
        tab->installEventFilter(this);
        tabs->addWidget(tab, 0, Qt::AlignHCenter);
        // Copied for the handler, which runs long after this loop's variable has gone.
        const QString value = s.value;
        connect(tab, &QAbstractButton::clicked, this, [this, value] {
            ui_.setLeftTab(value);
            // A click has already flipped the checkable button by the time this runs. Clicking the
            // tab that is already chosen would leave it unchecked, so the mark is set again from
            // the store, without relying on a change being reported for an unchanged value.
            sync();
        });
        tabs_.emplace_back(value, tab);
    }
    column->addWidget(strip_);
    column->addStretch(1);
    // Catches changes of `leftTab` made elsewhere, and those made by eventFilter(), which does not
    // call sync() itself.
    ui_.changed.connect(this, [this](const model::EditorUiState&) { sync(); });
    sync();
}

void LeftPanelNav::paintEvent(QPaintEvent*) {
    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), t.background);
    // The rail's edge towards the panels.
    p.fillRect(QRect(width() - 1, 0, 1, height()), t.border);
}

// Moves focus and choice together between the tabs. Returning true keeps the key from the button;
// other events, other keys and objects that are not tabs go on to the base class.
bool LeftPanelNav::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End)
        return QWidget::eventFilter(watched, event);
    const int count = int(tabs_.size());
    int at = 0;
    while (at < count && tabs_[size_t(at)].second != watched) ++at;
    if (at == count) return QWidget::eventFilter(watched, event);
    // Adding `count` before taking the remainder keeps the index from going negative. With six
    // tabs, Up from 0 gives (0 + 5) % 6 = 5, and Down from 5 gives 6 % 6 = 0, so both ends wrap
    // round.
    if (key == Qt::Key_Up) at = (at + count - 1) % count;
    else if (key == Qt::Key_Down) at = (at + 1) % count;
    else if (key == Qt::Key_Home) at = 0;
    else at = count - 1;
    const auto& [value, tab] = tabs_[size_t(at)];
    // Given as a Tab focus, because RailTab::focusInEvent() decides about the focus ring from the
    // reason.
    tab->setFocus(Qt::TabFocusReason);
    ui_.setLeftTab(value);
    return true;
}

// Gives null for a value that has no tab.
QAbstractButton* LeftPanelNav::tab(const QString& value) const {
    for (const auto& [v, t] : tabs_)
        if (v == value) return t;
    return nullptr;
}

// Sets each tab from the store, so at most the matching one is checked; a `leftTab` without a tab
// leaves them all unchecked. setChecked() does not emit clicked(), so this cannot loop back into
// the store.
void LeftPanelNav::sync() {
    for (const auto& [value, tab] : tabs_) tab->setChecked(value == ui_.state().leftTab);
}

// Builds all the pages up front and then only switches between them, so a page keeps its state,
// such as an open section or a search, while another is shown. `makeSection` is used during
// construction only and is not kept.
LeftPanel::LeftPanel(model::EditorUiStore& ui, const std::function<QWidget*(const QString&)>& makeSection,
                     QWidget* parent)
    : QWidget(parent), ui_(ui) {
    setSlot(this, "left-panel");
    setProperty("role", "region");
    setAccessibleName(QStringLiteral("Left panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    for (const LeftPanelSection& s : leftPanelSections()) {
        QWidget* content = makeSection ? makeSection(s.value) : nullptr;
        // An empty `makeSection`, or one that returns null for a section, still yields a blank
        // page, so every rail tab has something to switch to.
        if (!content) content = new QWidget;
        stack_->addWidget(content);
        sections_[s.value] = content;
    }
    column->addWidget(stack_);
    ui_.changed.connect(this, [this](const model::EditorUiState&) { sync(); });
    sync();
}

// Looks up without inserting and gives null for an unknown value, which sync() relies on.
QWidget* LeftPanel::section(const QString& value) const {
    auto it = sections_.find(value);
    return it == sections_.end() ? nullptr : it->second;
}

QWidget* LeftPanel::currentSection() const { return stack_->currentWidget(); }

// An unknown `leftTab` leaves the current page in place, whereas the rail would then show no tab
// as chosen.
void LeftPanel::sync() {
    if (QWidget* w = section(ui_.state().leftTab)) stack_->setCurrentWidget(w);
}

// ---------------------------------------------------------------- Elements

ElementsPanel::ElementsPanel(LibraryPanelHooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setSlot(this, "elements-panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new PanelHeader(QStringLiteral("Elements"));
    pen_ = new Button(QStringLiteral("Pen"));
    pen_->setVariant(ButtonVariant::Outline);
    pen_->setSize(ButtonSize::Sm);
    pen_->setCheckable(true);
    pen_->setAccessibleName(QStringLiteral("Pen"));
    new Tooltip(pen_, QStringLiteral("Draw your own shape or line (P)"), Side::Bottom);
    // Decides from the tool in the store, not from the button's own check mark, which the click
    // has already flipped. With "pen" active a click selects "select"; with any other tool it
    // selects "pen". syncPen() then brings the mark back in line with the store.
    connect(pen_, &QAbstractButton::clicked, this, [this] {
        if (!hooks_.ui) return;
        const bool pen = hooks_.ui->state().tool == QLatin1String("pen");
        hooks_.ui->setTool(pen ? QStringLiteral("select") : QStringLiteral("pen"));
        syncPen();
    });
    header->addAction(pen_);
    column->addWidget(header);

    auto* searchRow = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(12, 0, 12, 8);
    searchField_ = new Input;
    searchField_->setPlaceholderText(QStringLiteral("Search elements"));
    searchField_->setAccessibleName(QStringLiteral("Search elements"));
    searchField_->setClearButtonEnabled(true);
    // Typing and the clear button both arrive here; the code that sets the field itself blocks
    // this signal.
    connect(searchField_, &QLineEdit::textChanged, this, &ElementsPanel::setSearchText);
    searchLayout->addWidget(searchField_);
    column->addWidget(searchRow);

    scroll_ = new ScrollArea;
    column->addWidget(scroll_, 1);

    // The listener is held outside this widget, so it goes through a QPointer that turns null when
    // the panel is destroyed, and the destructor also unregisters it.
    QPointer<ElementsPanel> self(this);
    removeListener_ = engine::onIconSetsLoaded([self] {
        // Rebuilds only when the view needs icons, has not shown them yet and the outline set is
        // really there. In practice that is a search showing its spinner; the icon browser sets
        // `iconsShown_`, so it is not replaced under the user.
        if (self && self->needsIcons() && !self->iconsShown_ && engine::getOutlineIcons()) self->rebuild();
    });
    if (hooks_.ui) hooks_.ui->changed.connect(this, [this](const model::EditorUiState&) { syncPen(); });
    syncPen();
    // Comes last because it fills `scroll_` and reads the search state set up above.
    rebuild();
}

ElementsPanel::~ElementsPanel() {
    if (removeListener_) removeListener_();
}

QAbstractButton* ElementsPanel::penButton() const { return pen_; }

// The mark follows the store's tool, so it also changes when the tool is switched elsewhere.
// Without a store it counts as off.
void ElementsPanel::syncPen() {
    const bool pen = hooks_.ui && hooks_.ui->state().tool == QLatin1String("pen");
    if (pen_->isChecked() != pen) pen_->setChecked(pen);
}

// An open section decides alone: only "icons" needs the set. Otherwise a search with at least one
// word does, and the overview does not.
bool ElementsPanel::needsIcons() const {
    return section_ ? *section_ == kIcons : !librarySearchWords(search_).isEmpty();
}

// Serves both typing and calls from code. Non-empty text closes an open section, so typing "h"
// while "lines" is open switches to the search results; empty text leaves the section open.
void ElementsPanel::setSearchText(const QString& text) {
    // With a section open even the same text goes on, since it may have to close that section.
    if (text == search_ && !section_) return;
    search_ = text;
    if (searchField_->text() != text) {
        // Only reached when the text came from code. Unblocked, setText() would call this method
        // again through textChanged.
        const QSignalBlocker block(searchField_);
        searchField_->setText(text);
    }
    if (!text.isEmpty()) section_.reset();
    rebuild();
}

// Clearing the search here and closing the section in setSearchText() keep one rule: while
// `section_` is set, `search_` is empty.
void ElementsPanel::openSectionView(const QString& section) {
    section_ = section;
    search_.clear();
    {
        // Unblocked, clear() on a filled field would reach setSearchText(""), which does not
        // return early while a section is open, and the view would be built twice.
        const QSignalBlocker block(searchField_);
        searchField_->clear();
    }
    rebuild();
}

// The search was emptied when the section opened, so this leads back to the overview and not to
// earlier results.
void ElementsPanel::closeSectionView() {
    section_.reset();
    rebuild();
}

QStringList ElementsPanel::shownSections() const {
    QStringList titles;
    // Sections are added to the body's own layout and so are its direct children; the limit keeps
    // out any that sit deeper inside a grid.
    for (LibrarySection* s : body_->findChildren<LibrarySection*>(QString(), Qt::FindDirectChildrenOnly))
        titles << s->title();
    return titles;
}

// Gives the first section with that title, or null when the current view has none.
LibrarySection* ElementsPanel::shownSection(const QString& title) const {
    for (LibrarySection* s : body_->findChildren<LibrarySection*>(QString(), Qt::FindDirectChildrenOnly))
        if (s->title() == title) return s;
    return nullptr;
}

// Builds the view anew from `section_` and `search_`, so callers change those first. An open
// section goes before a search, and a search without any words counts as the overview.
void ElementsPanel::rebuild() {
    if (needsIcons() && !engine::getOutlineIcons()) engine::loadOutlineIcons();
    // Both pointers lead into the body that is about to be replaced, so they are dropped first;
    // only buildSearch() sets them again.
    loading_ = nullptr;
    message_ = nullptr;
    iconsShown_ = false;
    clearLayout(body_, scroll_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(20);
    if (section_) buildSectionView(column);
    else if (!librarySearchWords(search_).isEmpty()) buildSearch(column);
    else buildOverview(column);
    // The icon browser scrolls its own icons and takes the height left.
    if (section_ != kIcons) column->addStretch(1);
}

void ElementsPanel::buildOverview(QVBoxLayout* column) {
    iconsShown_ = true;
    // Makes a separate callback for each section that owns a copy of its key, because it runs
    // after this method has returned.
    const auto open = [this](const QString& section) { return [this, section] { openSectionView(section); }; };
    column->addWidget(new LibrarySection(
        QStringLiteral("Shapes"), new LibraryTileGrid(firstItems("shapes", 6), hooks_.insert, 3), open("shapes")));
    column->addWidget(new LibrarySection(QStringLiteral("Stickers"),
                                         new LibraryTileGrid(firstItems("stickers", 6), hooks_.insert),
                                         open("stickers")));
    column->addWidget(new LibrarySection(QStringLiteral("Decorations"),
                                         new LibraryTileGrid(firstItems("decor", 6), hooks_.insert), open("decor")));
    column->addWidget(new LibrarySection(QStringLiteral("Lines & arrows"),
                                         new LibraryTileGrid(firstItems("lines", 3), hooks_.insert, 3), open("lines")));
    column->addWidget(new LibrarySection(QStringLiteral("Icons"),
                                         iconGrid(featuredIcons(), hooks_.insert, 4, false, true), open(kIcons)));
}

// Shows one section per kind of item with matches, in the overview's order. The icons come last
// because they may still be loading.
void ElementsPanel::buildSearch(QVBoxLayout* column) {
    const ElementsSearchResult found = searchElements(search_);
    const auto add = [&](const QString& title, const std::vector<const LibraryItem*>& items, int columns) {
        // A kind without hits gets no heading at all.
        if (items.empty()) return;
        column->addWidget(new LibrarySection(title, new LibraryTileGrid(items, hooks_.insert, columns)));
    };
    add(QStringLiteral("Shapes"), found.shapes, 3);
    add(QStringLiteral("Stickers"), found.stickers, 0);
    add(QStringLiteral("Decorations"), found.decorations, 0);
    add(QStringLiteral("Lines & arrows"), found.lines, 3);
    const engine::OutlineIconSetPtr set = engine::getOutlineIcons();
    if (!set) {
        loading_ = loadingIconsRow();
        column->addWidget(new LibrarySection(QStringLiteral("Icons"), loading_));
        // Returns before the "no match" message: until the icons are known it cannot be said that
        // nothing matches.
        return;
    }
    iconsShown_ = true;
    const QStringList icons = engine::searchOutlineIcons(*set, search_, 120);
    if (!icons.isEmpty()) {
        // Reached without icon hits only when the other kinds are empty too. A search with shapes
        // but no icons simply has no Icons section and no message.
        column->addWidget(new LibrarySection(QStringLiteral("Icons"), iconGrid(icons, hooks_.insert, 4, true, false)));
    } else if (found.empty()) {
        message_ = libraryNote(QStringLiteral("No elements match \u201c") + search_ + QStringLiteral("\u201d."));
        message_->setAlignment(Qt::AlignCenter);
        setSlot(message_, "library-empty");
        column->addWidget(message_);
    }
}

// Needs `section_` to be set, which rebuild() checks before calling.
void ElementsPanel::buildSectionView(QVBoxLayout* column) {
    const QString section = *section_;
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    Button* back = backButton(QStringLiteral("Elements"));
    connect(back, &QAbstractButton::clicked, this, [this] { closeSectionView(); });
    head->addWidget(back);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(viewTitle(elementsTitle(section)));
    if (section == kIcons) {
        // Set even if the outline set has not arrived, so that the load listener does not rebuild
        // the view and replace the browser.
        iconsShown_ = true;
        IconBrowserOptions options;
        // The tile maker holds its own copy of the action and not `this`, so it does not depend on
        // the panel.
        LibraryItemAction insert = hooks_.insert;
        options.tileMaker = [insert](const IconTileInfo& info) -> QWidget* {
            auto* tile = new IconItemTile(info.name, info.style, insert, false, false);
            tile->setFixedHeight(44);
            return tile;
        };
        auto* browser = new IconBrowser(options);
        // Lined up with the panel's own title and search field.
        browser->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(browser, 1);
        return;
    }
    // Shapes and decorations are grouped, in the order their helper gives; every other section is
    // one flat grid. An unknown key also ends up flat, under the heading elementsTitle() falls
    // back to.
    const auto items = libraryItemsOfSection(section);
    if (section == QLatin1String("shapes"))
        column->addWidget(new LibraryGroupedGrid(items, shapeGroupOrder(), hooks_.insert, 3));
    else if (section == QLatin1String("decor"))
        column->addWidget(new LibraryGroupedGrid(items, decorationGroupOrder(), hooks_.insert));
    else column->addWidget(new LibraryTileGrid(items, hooks_.insert, section == QLatin1String("lines") ? 3 : 0));
}

// ---------------------------------------------------------------- Text

QString TextPanel::animatedPreviewWord(const QString& itemId) {
    static const std::map<QString, QString> words = {
        {"text.animated.typewriter", QString::fromUtf8("TYPE\u2026")}, {"text.animated.letter-rise", "RISE"},
        {"text.animated.word-fade", "FADE"},                          {"text.animated.line-slide", "SLIDE"},
        {"text.animated.letter-pop", "POP!"},                         {"text.animated.count-up", "1,234"}};
    auto it = words.find(itemId);
    // An id without an entry gives an empty word, and its tile then paints no text.
    return it == words.end() ? QString() : it->second;
}

TextPanel::TextPanel(LibraryPanelHooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setSlot(this, "text-panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(QStringLiteral("Text")));
    scroll_ = new ScrollArea;
    column->addWidget(scroll_, 1);
    rebuild();
}

// `section_` is the only view state here, as this panel has no search; setting it and rebuilding
// is the whole switch.
void TextPanel::openSectionView(const QString& section) {
    section_ = section;
    rebuild();
}

void TextPanel::closeSectionView() {
    section_.reset();
    rebuild();
}

QStringList TextPanel::shownSections() const {
    QStringList titles;
    for (LibrarySection* s : body_->findChildren<LibrarySection*>(QString(), Qt::FindDirectChildrenOnly))
        titles << s->title();
    return titles;
}

LibrarySection* TextPanel::shownSection(const QString& title) const {
    for (LibrarySection* s : body_->findChildren<LibrarySection*>(QString(), Qt::FindDirectChildrenOnly))
        if (s->title() == title) return s;
    return nullptr;
}

// Used for both the overview's first items and the full section, so a preview looks the same in
// both. Each tile's painter is replaced by one that draws its word.
QWidget* TextPanel::animatedGrid(const std::vector<const LibraryItem*>& items) {
    auto* grid = new LibraryTileGrid(items, hooks_.insert, 2);
    for (LibraryTile* tile : grid->tiles()) {
        const QString word = animatedPreviewWord(tile->itemId());
        // The word is captured by value because the painter runs on later repaints, when the
        // loop's variable is gone.
        tile->setPreviewPainter([word](QPainter& p, const QRectF& box, const QColor& ink) {
            QFont f = p.font();
            f.setWeight(QFont::Black);
            // Starts at 30% of the box height, but not below 8: a height of 64 gives int(19.2) =
            // 19, a height of 20 gives 6 and so 8. The loop below then takes off a pixel at a time
            // until the word fits 80% of the width, and stops at 8 even if it is still too wide.
            f.setPixelSize(std::max(8, int(box.height() * 0.3)));
            // Shrunk until the word fits the tile with a margin.
            while (f.pixelSize() > 8 && QFontMetricsF(f).horizontalAdvance(word) > box.width() * 0.8)
                f.setPixelSize(f.pixelSize() - 1);
            p.setFont(f);
            p.setPen(ink);
            p.drawText(box, Qt::AlignCenter, word);
        });
    }
    return grid;
}

void TextPanel::rebuild() {
    clearLayout(body_, scroll_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(20);
    if (section_) {
        // A section view ends with its own return further down; the rest of the method is the
        // overview.
        const QString section = *section_;
        auto* head = new QHBoxLayout;
        Button* back = backButton(QStringLiteral("Text"));
        connect(back, &QAbstractButton::clicked, this, [this] { closeSectionView(); });
        head->addWidget(back);
        head->addStretch(1);
        column->addLayout(head);
        const auto items = libraryItemsOfSection(section);
        if (section == QLatin1String("text-style")) {
            column->addWidget(viewTitle(QStringLiteral("Text styles")));
            column->addWidget(new LibraryGroupedGrid(items, textStyleMoods(), hooks_.insert));
        } else if (section == QLatin1String("text-pairing")) {
            column->addWidget(viewTitle(QStringLiteral("Font pairings")));
            column->addWidget(new LibraryTileGrid(items, hooks_.insert));
        } else {
            // Reached for any key other than the two tested above, not just "text-animated".
            column->addWidget(viewTitle(QStringLiteral("Animated text")));
            column->addWidget(animatedGrid(items));
        }
        column->addStretch(1);
        return;
    }

    // Add text: the big button, then the three plain text boxes.
    auto* add = new QWidget;
    auto* addColumn = new QVBoxLayout(add);
    addColumn->setContentsMargins(0, 0, 0, 0);
    addColumn->setSpacing(8);
    auto* box = new Button(QStringLiteral("Add a text box"));
    box->setAccessibleName(QStringLiteral("Add a text box"));
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new Tooltip(box, QStringLiteral("Add body text"), Side::Bottom);
    // The drag source and the click handler name the same item, so the two ids have to be changed
    // together.
    new LibraryDragSource(box, QStringLiteral("text.default.body"));
    LibraryItemAction insert = hooks_.insert;
    connect(box, &QAbstractButton::clicked, this, [insert] {
        // Calling an empty std::function throws, so a panel made without this hook ignores the
        // click instead.
        if (insert) insert(QStringLiteral("text.default.body"));
    });
    addColumn->addWidget(box);
    auto* defaults = new QWidget;
    auto* defaultsRow = new QGridLayout(defaults);
    defaultsRow->setContentsMargins(0, 0, 0, 0);
    defaultsRow->setSpacing(8);
    int i = 0;
    for (const LibraryItem* item : libraryItemsOfSection("text-default")) {
        auto* tile = new LibraryTile(*item, hooks_.insert);
        tile->setCompact(true);
        tile->setPreviewPainter(paintTextGlyph);
        // All tiles go in row 0, one column each, however many the section holds.
        defaultsRow->addWidget(tile, 0, i++);
    }
    addColumn->addWidget(defaults);
    column->addWidget(new LibrarySection(QStringLiteral("Add text"), add));

    auto* captions = new QWidget;
    auto* capColumn = new QVBoxLayout(captions);
    capColumn->setContentsMargins(0, 0, 0, 0);
    capColumn->setSpacing(6);
    auto* import = new Button(QStringLiteral("Import captions…"));
    import->setVariant(ButtonVariant::Outline);
    import->setAccessibleName(QStringLiteral("Import captions…"));
    import->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Copied for the handler and tested there, for the same reason as the insert action above.
    auto importCaptions = hooks_.importCaptions;
    connect(import, &QAbstractButton::clicked, this, [importCaptions] {
        if (importCaptions) importCaptions();
    });
    capColumn->addWidget(import);
    capColumn->addWidget(libraryNote(QStringLiteral("Add timed captions from an SRT or VTT subtitle file.")));
    column->addWidget(new LibrarySection(QStringLiteral("Captions"), captions));

    const auto open = [this](const QString& section) { return [this, section] { openSectionView(section); }; };
    column->addWidget(new LibrarySection(QStringLiteral("Text styles"),
                                         new LibraryTileGrid(firstItems("text-style", 4), hooks_.insert),
                                         open("text-style")));
    column->addWidget(new LibrarySection(QStringLiteral("Font pairings"),
                                         new LibraryTileGrid(firstItems("text-pairing", 4), hooks_.insert),
                                         open("text-pairing")));
    // Four items in animatedGrid()'s two columns make two rows.
    column->addWidget(new LibrarySection(QStringLiteral("Animated text"), animatedGrid(firstItems("text-animated", 4)),
                                         open("text-animated")));
    column->addStretch(1);
}

}  // namespace tovasco::ui
