/*
 * Lets the user pick a font family from a button with a popover that holds a search field, a
 * category filter, import actions and a scrolling list. Opening the popover or changing a filter
 * makes the picker compute a flat list of entries, which the list lays out by height and turns
 * into widgets only near the visible part. A click on a row comes back through the list's
 * callbacks, a brand font being imported first, and ends in onSelect. The picker doesn't change
 * its own family on a choice: the button and the marks follow when setFamily() is called.
 */
#include "features/properties/font_picker.h"

#include "document/text_layout.h"
#include "features/properties/font_picker_logic.h"
#include "features/properties/installed_fonts_dialog.h"
#include "files/brand_kit.h"
#include "media/asset_store.h"
#include "media/media_import.h"
#include "shell/primitives/button.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/toasts.h"
#include "text/font_engine.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tovasco::ui::properties {

namespace {

// Rows are built once they come this close to the visible part of the list.
constexpr int kBuildMargin = 80;
constexpr int kHeadingHeight = 28;
// FontRow fixes its own height to this value and entryHeight() uses it for the layout, so both
// must stay in step or the rows would overlap or leave gaps.
constexpr int kRowHeight = 32;
constexpr int kEmptyHeight = 56;
constexpr int kListHeight = 288;
constexpr int kPopoverWidth = 320;  // 20 rem

int entryHeight(const FontChoiceList::Entry& e) {
    switch (e.kind) {
    case FontChoiceList::Entry::Heading: return kHeadingHeight;
    case FontChoiceList::Entry::Empty: return kEmptyHeight;
    default: return kRowHeight;
    }
}

// Names are shown in the family's regular face, or the weight nearest to it.
int shownWeight(const model::FontFamilyInfo& info) {
    // The first weight replaces this default whatever it is, so a family without 400 gets a weight
    // it really has: {700, 900} gives 700. On a tie the earlier one wins, so {300, 500} gives 300.
    // With no weights listed, 400 stays.
    int best = 400;
    for (size_t i = 0; i < info.weights.size(); ++i)
        if (i == 0 || std::abs(info.weights[i] - 400) < std::abs(best - 400)) best = info.weights[i];
    return best;
}

// The picker's button: the family's name in its own face and the "⌄" mark.
class FontButton final : public Button {
public:
    explicit FontButton(QWidget* parent) : Button(QString(), ButtonVariant::Outline, ButtonSize::Sm, parent) {
        setAccessibleName(QStringLiteral("Font"));
        setOpensPopup(true);
        setMinimumWidth(80);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFamily(const QString& family) {
        // Drawn again when the family became usable meanwhile (its font was imported).
        if (family == name_.family() && name_.loaded() && name_.known() == model::isKnownFontFamily(family)) return;
        name_.setFamily(family, shownWeight(model::getFontFamily(family)), 14);
        // FamilyNamePainter::setFamily() does nothing for an unchanged name, and load() does
        // nothing once it has run. Without the reset, a family that has just become known would
        // stay in the interface font.
        name_.reset();
        name_.load();
        setAccessibleDescription(family);
        update();
    }
    const QString& family() const { return name_.family(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class gets an empty text, so it draws only the button itself; the name and the
        // mark are painted on top.
        Button::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = foregroundColor();
        const QRectF box = QRectF(rect()).adjusted(10, 0, -26, 0);
        p.save();
        // The outline of a loaded name is never shortened, so a long one would run into the mark.
        // The 26 pixels cut off on the right are kept for it.
        p.setClipRect(box);
        name_.paint(p, box, color, font());
        p.restore();
        QFont mark = font();
        mark.setPixelSize(13);
        p.setFont(mark);
        p.setPen(currentTheme().mutedForeground);
        p.drawText(QRectF(rect()).adjusted(0, -3, -10, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("⌄"));
    }

private:
    FamilyNamePainter name_;
};

class HeadingLabel final : public QLabel {
public:
    HeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setSlot(this, "font-category-heading");
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        setContentsMargins(8, 8, 8, 0);
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
        setPalette(pal);
    }
};

}  // namespace

// ---------------------------------------------------------------- family name

void FamilyNamePainter::setFamily(const QString& family, int weight, double pixelSize) {
    // Keeping the path for an unchanged name, weight and size avoids building the outline again.
    // Any difference drops it, and load() must be called before the new name shows in its own
    // face.
    if (family == family_ && weight == weight_ && pixelSize == size_) return;
    family_ = family;
    weight_ = weight;
    size_ = pixelSize;
    loaded_ = false;
    path_ = QPainterPath();
}

void FamilyNamePainter::reset() {
    loaded_ = false;
    known_ = false;
    path_ = QPainterPath();
}

void FamilyNamePainter::load() {
    if (loaded_) return;
    // Set before the attempt, so a family that fails to load isn't tried again until reset() or a
    // change of name, weight or size.
    loaded_ = true;
    // Only families the registry serves are drawn in their own face; others
    // (a brand font not in the project yet) are written in the interface font.
    known_ = model::isKnownFontFamily(family_);
    // Leaving here keeps path_ empty, which is the sign for width() and paint() to use the
    // fallback font.
    if (!known_ || !engine::loadFont(family_)) return;
    const model::MeasureFont font{family_, static_cast<double>(weight_), size_, false};
    path_ = engine::textPath(font, family_);
    baseline_ = engine::fontMetrics(font).middleToBaseline();
}

double FamilyNamePainter::width(const QFont& fallback) const {
    // The outline starts at x = 0, so its right edge is the width taken up from the drawing
    // position.
    if (!path_.isEmpty()) return path_.boundingRect().right();
    return QFontMetrics(fallback).horizontalAdvance(family_);
}

// Needs load() to have run for the family's own face. The fallback branch leaves its font and pen
// set on the painter, so callers wrap the call in save() and restore().
void FamilyNamePainter::paint(QPainter& p, const QRectF& box, const QColor& color, const QFont& fallback) const {
    if (path_.isEmpty()) {
        QFont f = fallback;
        f.setPixelSize(static_cast<int>(size_ - 1));
        p.setFont(f);
        p.setPen(color);
        p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(family_, Qt::ElideRight, static_cast<int>(box.width())));
        return;
    }
    p.save();
    // The path lies on its baseline at y = 0. Moving down from the middle of the box by baseline_
    // centres the letters by the font's metrics rather than by the shape of this name, so names
    // line up alike from row to row.
    p.translate(box.left(), box.center().y() + baseline_);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path_);
    p.restore();
}

// ---------------------------------------------------------------- row

FontRow::FontRow(const model::FontFamilyInfo& info, bool selected, QWidget* parent)
    : QPushButton(parent), info_(info), selected_(selected) {
    setSlot(this, "font-row");
    setAccessibleName(info.family);
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    // paintEvent() draws the hover state itself, and this attribute makes Qt repaint the row when
    // the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kRowHeight);
    name_.setFamily(info.family, shownWeight(info), 15);
    // Loads the font right here, which makes building a row costly. This is why
    // FontChoiceList::fill() builds rows only as they come near the visible part.
    name_.load();
}

void FontRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void FontRow::paintEvent(QPaintEvent*) {
    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -1);
    const bool hot = underMouse() || hasFocus() || isDown();
    // Selection wins over hover: a selected row keeps the secondary colours under the pointer, and
    // the other rows use the accent ones.
    if (selected_ || hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(selected_ ? t.secondary : t.accent);
        p.drawRoundedRect(r, t.radius, t.radius);
    }
    const QColor color = selected_ ? t.secondaryForeground : hot ? t.accentForeground : t.popoverForeground;
    p.save();
    p.setClipRect(r.adjusted(8, 0, -26, 0));
    name_.paint(p, r.adjusted(8, 0, -26, 0), color, font());
    p.restore();
    if (selected_) {
        QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        const QPointF c(r.right() - 14, r.center().y());
        p.drawPolyline(QPolygonF({c + QPointF(-4, 0), c + QPointF(-1.5, 3), c + QPointF(4, -3)}));
    }
}

// ---------------------------------------------------------------- list

FontChoiceList::FontChoiceList(QWidget* parent) : QScrollArea(parent) {
    setSlot(this, "font-choices");
    setAccessibleName(QStringLiteral("Font choices"));
    setFixedHeight(kListHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas is sized by hand to the total height of the entries, so that the scroll bar is
    // right before the rows exist.
    setWidgetResizable(false);
    canvas_ = new QWidget(this);
    canvas_->setAutoFillBackground(false);
    setWidget(canvas_);
    viewport()->setAutoFillBackground(false);
}

void FontChoiceList::setEntries(std::vector<Entry> entries, const QString& current) {
    for (QWidget* w : widgets_) {
        if (!w) continue;
        w->hide();
        // A click on a row may lead back here, for example when importing a brand font changes the
        // families. Deleting at once would destroy the row inside its own signal, along with the
        // captured values still in use. Hiding it first keeps old rows from showing over the new
        // ones until then.
        w->deleteLater();
    }
    entries_ = std::move(entries);
    current_ = current;
    // widgets_, entries_ and tops_ share their indexes; a null widget marks an entry that hasn't
    // been built yet.
    widgets_.assign(entries_.size(), nullptr);
    tops_.clear();
    int y = 0;
    for (const Entry& e : entries_) {
        // Each top is the sum of the heights before it. A heading and two rows give 0, 28 and 60,
        // and a canvas 92 high.
        tops_.push_back(y);
        y += entryHeight(e);
    }
    // Resizing the canvas or moving the scroll bar can call fill() through scrollContentsBy(), so
    // the three vectors must already match here.
    canvas_->resize(viewport()->width(), std::max(y, 1));
    verticalScrollBar()->setValue(0);
    // Needed even after the scroll reset: a bar that was already at 0 reports no movement.
    fill();
}

// Returns null both for a family that isn't listed and for one whose row hasn't been built. The
// cast holds because make() creates a FontRow for each Family entry.
FontRow* FontChoiceList::rowFor(const QString& family) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].kind == Entry::Family && entries_[i].info.family == family)
            return static_cast<FontRow*>(widgets_[i]);
    return nullptr;
}

void FontChoiceList::scrollToEntry(size_t index) {
    if (index >= entries_.size()) return;
    // Aims at the middle of the entry with its full height as margin, so half a height stays free
    // on both sides where the list allows it. A row at 60 has its middle at 76, and 44 to 108 is
    // brought into view.
    ensureVisible(0, tops_[index] + entryHeight(entries_[index]) / 2, 0, entryHeight(entries_[index]));
    fill();
}

void FontChoiceList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Only the width follows the viewport; the height belongs to the entries and is set in
    // setEntries().
    canvas_->resize(viewport()->width(), canvas_->height());
    for (size_t i = 0; i < widgets_.size(); ++i)
        if (widgets_[i]) widgets_[i]->setGeometry(0, tops_[i], viewport()->width(), entryHeight(entries_[i]));
    fill();
}

void FontChoiceList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    fill();
}

// Builds the missing widgets within kBuildMargin of the viewport. Built ones stay until the next
// setEntries(), so scrolling back costs nothing and repeated calls are harmless.
void FontChoiceList::fill() {
    const int top = verticalScrollBar()->value() - kBuildMargin;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + kBuildMargin;
    // Entries are in ascending order: find the first that reaches the window.
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    // upper_bound gives the first entry that starts below `top`, so the one before it is the entry
    // that covers `top`. With tops 0, 28, 60, 92 and a scroll value of 150, `top` is 70: the
    // search finds 92 and the loop starts at 60. Near the start of the list `top` is negative and
    // the loop starts at 0.
    size_t i = first == tops_.begin() ? 0 : static_cast<size_t>(first - tops_.begin() - 1);
    for (; i < entries_.size() && tops_[i] < bottom; ++i) {
        if (widgets_[i]) continue;
        QWidget* w = make(entries_[i]);
        w->setGeometry(0, tops_[i], viewport()->width(), entryHeight(entries_[i]));
        // A child added to a parent that is already visible stays hidden until it is shown.
        w->show();
        widgets_[i] = w;
    }
}

// The widgets are children of canvas_, which owns them; fill() places and shows them.
QWidget* FontChoiceList::make(const Entry& e) {
    switch (e.kind) {
    case Entry::Heading: return new HeadingLabel(e.text, canvas_);
    case Entry::Empty: {
        auto* label = new QLabel(e.text, canvas_);
        label->setAccessibleName(e.text);
        label->setAlignment(Qt::AlignCenter);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
        label->setPalette(pal);
        return label;
    }
    case Entry::BrandFont: {
        model::FontFamilyInfo info;
        info.family = e.text;
        info.weights = {400};
        auto* row = new FontRow(info, false, canvas_);
        // Copied for the handler, since `e` refers into entries_, which setEntries() replaces.
        const int index = e.brandIndex;
        connect(row, &QPushButton::clicked, this, [this, index] {
            if (onBrandFont) onBrandFont(index);
        });
        return row;
    }
    case Entry::Family:
    default: {
        auto* row = new FontRow(e.info, e.info.family == current_, canvas_);
        const QString family = e.info.family;
        connect(row, &QPushButton::clicked, this, [this, family] {
            if (onFamily) onFamily(family);
        });
        return row;
    }
    }
}

// ---------------------------------------------------------------- picker

FontPicker::FontPicker(const FontPickerDeps& deps, QWidget* parent) : QWidget(parent), deps_(deps) {
    setSlot(this, "font-picker");
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* button = new FontButton(this);
    button_ = button;
    box->addWidget(button_);

    content_ = new PopoverContent(this);
    content_->setAccessibleName(QStringLiteral("Font picker"));
    content_->setFixedWidth(kPopoverWidth);
    QVBoxLayout* c = content_->box();
    c->setContentsMargins(8, 8, 8, 8);
    c->setSpacing(6);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    auto* import = new Button(QStringLiteral("Import font"), ButtonVariant::Outline, ButtonSize::Sm, content_);
    import->setAccessibleName(QStringLiteral("Import font"));
    connect(import, &QPushButton::clicked, this, [this] { importFont(); });
    actions->addWidget(import, 1);
    // Installed fonts are read through fontconfig, which the desktop always has.
    auto* installed = new Button(QStringLiteral("Installed font…"), ButtonVariant::Outline, ButtonSize::Sm, content_);
    installed->setAccessibleName(QStringLiteral("Installed font…"));
    connect(installed, &QPushButton::clicked, this, [this] { openInstalled(); });
    actions->addWidget(installed, 1);
    c->addLayout(actions);

    search_ = new QLineEdit(content_);
    search_->setAccessibleName(QStringLiteral("Search fonts"));
    search_->setPlaceholderText(QStringLiteral("Search fonts"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshList(); });
    c->addWidget(search_);

    category_ = new Select(content_);
    category_->setAccessibleName(QStringLiteral("Font category"));
    category_->setSize(SelectSize::Sm);
    category_->addItem(QStringLiteral("All categories"), kAllFontCategories);
    for (const model::FontCategory& cat : model::fontCategories()) category_->addItem(cat.label, cat.value);
    category_->setValue(kAllFontCategories);
    // Connected after the starting value is set, because refreshList() uses list_, which is
    // created only further down.
    connect(category_, &Select::valueChanged, this, [this] { refreshList(); });
    c->addWidget(category_);

    list_ = new FontChoiceList(content_);
    list_->onFamily = [this](const QString& family) { choose(family); };
    list_->onBrandFont = [this](int index) { chooseBrandFont(index); };
    c->addWidget(list_);

    popover_ = new Popover(button_, content_);
    connect(popover_, &Popover::openChanged, this, [this](bool open) {
        // Changes that arrive while the popover is closed are ignored by the handlers below, so
        // opening must rebuild the list. It is filled before being placed and focused.
        if (!open) return;
        // The brand kit is read when the popover opens.
        if (deps_.brandKit) deps_.brandKit->loadBrandKit();
        refreshList();
        placePopover();
        search_->setFocus(Qt::PopupFocusReason);
    });

    chooseFontFile = [this]() -> std::optional<QString> {
        // Cancelling gives an empty path, which is passed on as nullopt so that importFont() stops
        // without a message.
        const QString path = QFileDialog::getOpenFileName(window(), QStringLiteral("Import font"), QString(),
                                                          QStringLiteral("Fonts (*.ttf *.otf *.woff *.woff2)"));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    listFamilies = [] { return engine::listInstalledFamilies(); };

    // Fonts imported elsewhere (media panel, brand kit) show up at once;
    // other asset changes leave the list where it is.
    deps_.assets->changed.connect(this, [this] {
        // A rebuild scrolls the list back to the top, so it is done only when the family names
        // really differ from those last shown.
        if (popover_->isOpen() && familyNames() != shownFamilies_) refreshList();
    });
    if (deps_.brandKit)
        deps_.brandKit->changed.connect(this, [this] {
            if (popover_->isOpen()) refreshList();
        });
}

FontPicker::~FontPicker() = default;

void FontPicker::setFamily(const QString& family) {
    // Kept for the next refreshList(), which hands it to the list to mark the matching row.
    family_ = family;
    static_cast<FontButton*>(button_)->setFamily(family);
    for (QWidget* w : list_->built())
        if (auto* row = qobject_cast<FontRow*>(w)) row->setSelected(row->family() == family);
}

QStringList FontPicker::familyNames() {
    QStringList names;
    for (const model::FontFamilyInfo& f : model::fontFamilies()) names.append(f.family);
    return names;
}

void FontPicker::refreshList() {
    // Recorded for the asset handler, which compares against it to decide whether a rebuild is
    // due.
    shownFamilies_ = familyNames();
    QStringList brand;
    if (deps_.brandKit)
        for (const engine::BrandFont& f : deps_.brandKit->kit().fonts) brand.append(f.family);
    // shown.brand holds positions in `brand`, which has the same order as the kit's fonts. If only
    // the third font matches the search, it holds 2, and that index goes through the entry and the
    // click to chooseBrandFont().
    const FontPickerList shown =
        fontPickerList(model::fontFamilies(), brand, search_->text(), category_->value());
    std::vector<FontChoiceList::Entry> entries;
    using Entry = FontChoiceList::Entry;
    if (!shown.brand.empty()) {
        entries.push_back(Entry{Entry::Heading, QStringLiteral("Brand"), {}, -1});
        for (int i : shown.brand) entries.push_back(Entry{Entry::BrandFont, brand[i], {}, i});
    }
    for (const FontPickerSection& section : shown.sections) {
        entries.push_back(Entry{Entry::Heading, section.label, {}, -1});
        for (const model::FontFamilyInfo& f : section.families) entries.push_back(Entry{Entry::Family, f.family, f, -1});
    }
    if (shown.noMatch) entries.push_back(Entry{Entry::Empty, kNoFontsMatch, {}, -1});
    list_->setEntries(std::move(entries), family_);
}

void FontPicker::placePopover() {
    // The popover opens under the button, aligned with its start, inside the
    // window and at most as high as it.
    QWidget* top = button_->window();
    const QRect area(top->mapToGlobal(QPoint(0, 0)), top->size());
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height() + 4));
    QRect wanted(below, content_->sizeHint().expandedTo(content_->size()));
    // The cap guarantees that the last fallback below, which aligns the bottoms, can't push the
    // top out of the window.
    wanted.setHeight(std::min(wanted.height(), area.height()));
    // The left edge is corrected last, so in a window narrower than the popover its start stays
    // visible and the right side is cut.
    if (wanted.right() > area.right()) wanted.moveRight(area.right());
    if (wanted.left() < area.left()) wanted.moveLeft(area.left());
    if (wanted.bottom() > area.bottom()) {
        // Above the button when there is room there, else as low as it fits.
        const int above = button_->mapToGlobal(QPoint(0, 0)).y() - 4;
        // For a window from 0 to 799, a button at 700 and a popover 460 high, `above` is 696 and
        // the popover covers 236 to 695. That leaves the same gap of 4 pixels as below the button.
        if (above - wanted.height() >= area.top()) wanted.moveBottom(above - 1);
        else wanted.moveBottom(area.bottom());
    }
    content_->setGeometry(wanted);
}

void FontPicker::choose(const QString& family) {
    popover_->close();
    {
        // Clearing the text would otherwise rebuild the list for a popover that has just been
        // closed. The next opening reads the empty search anyway; the category is kept.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    if (onSelect) onSelect(family);
}

void FontPicker::chooseBrandFont(int index) {
    if (!deps_.brandKit) return;
    const auto& fonts = deps_.brandKit->kit().fonts;
    // The index dates from when the row was built, and the kit may have become shorter since.
    if (index < 0 || index >= static_cast<int>(fonts.size())) return;
    // A copy, because `fonts` refers into the kit and the import should not depend on that list
    // staying unchanged.
    const engine::BrandFont font = fonts[static_cast<size_t>(index)];
    QString family;
    try {
        family = engine::importBrandFont(font, *deps_.assets);
    } catch (const engine::BrandKitError& e) {
        deps_.toasts->error(QStringLiteral("Couldn't use the brand font"), e.sentence());
        // After a failure the popover stays open, so another font can be chosen.
        return;
    }
    // Uses the name the import returned rather than the one shown in the row.
    choose(family);
}

void FontPicker::importFont() {
    if (!chooseFontFile) return;
    const std::optional<QString> path = chooseFontFile();
    if (!path) return;
    engine::MediaFile file{QFileInfo(*path).fileName(), QString(), {}, std::nullopt};
    QFile f(*path);
    // Never more than the limit and one byte: a larger file is refused by the
    // import without being read whole.
    if (f.open(QIODevice::ReadOnly)) file.bytes = f.read(model::maxFontFileBytes + 1);
    const engine::MediaImportResult result = engine::importFiles({file}, *deps_.assets);
    if (!result.errors.isEmpty()) {
        deps_.toasts->error(QStringLiteral("Couldn't import font"), result.errors.front());
        return;
    }
    if (result.fonts.empty()) return;
    // Only one file was handed over, so the first font is the one just imported.
    choose(result.fonts.front()->family);
}

void FontPicker::openInstalled() {
    std::vector<engine::InstalledFamily> families;
    try {
        // Listed before the popover closes, so that a failure leaves it open under the message.
        families = listFamilies();
    } catch (const engine::InstalledFontsError& e) {
        deps_.toasts->error(QStringLiteral("Couldn't list installed fonts"), e.sentence());
        return;
    }
    popover_->close();
    // Made the first time it is needed: most text sections never show it.
    if (!dialog_) {
        dialog_ = new InstalledFontsDialog(*deps_.assets, *deps_.toasts, this);
        dialog_->onAdded = [this](const QString& family) {
            // Calls onSelect directly instead of choose(), as the popover was closed before the
            // dialog came up.
            if (onSelect) onSelect(family);
        };
    }
    // The dialog is reused, but its families are read afresh on each call, so fonts installed in
    // the meantime can appear.
    dialog_->setFamilies(std::move(families));
}

}  // namespace tovasco::ui::properties
