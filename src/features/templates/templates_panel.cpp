/*
 * Lists the shipped templates as tiles, narrowed by search text, canvas size and category, and
 * inserts the clicked one into the project. The index is read when the panel is first shown, and
 * each change of filter or canvas size ends in rebuild(), which makes a new list and asks for the
 * pictures it lacks. Index, pictures and template files are fetched through replaceable sources,
 * and their results come back to the panel in callbacks. What must outlast a tile, such as its
 * picture, its failure or the addition under way, is kept in the panel, because rebuilding
 * replaces the tiles.
 */
#include "features/templates/templates_panel.h"

#include "document/history.h"
#include "document/ui_state.h"
#include "features/templates/background_work.h"
#include "features/templates/template_texts.h"
#include "files/editor_context.h"
#include "files/project_schema.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/toasts.h"

#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

// The shipped template files and thumbnails are compiled into this library at
// build time.
static void initTemplateResources() { Q_INIT_RESOURCE(template_designs); }

namespace tovasco::ui {

namespace {

// Pictures longer than this on either side are scaled down before they are cached; smaller ones
// stay as they are.
constexpr int kThumbnailSide = 320;

// Nothing is returned when the file can't be opened, while an empty file gives empty bytes, so a
// caller can tell the two apart.
std::optional<QByteArray> readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The category chips: small toggle buttons that wrap onto more rows when
// the panel is narrow; the chosen one is pressed.
class ChipRow : public QWidget {
public:
    ChipRow() {
        setSlot(this, "template-category-chips");
        setProperty("role", "group");
        setAccessibleName(QStringLiteral("Template category"));
        // Not fixed: a fixed height would keep the rows of the first width
        // and cut off the chips that wrap onto a new row when it narrows.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Layouts ask for heightForWidth() only when the policy carries this flag.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    Button* addChip(const QString& value, const QString& text) {
        auto* chip = new Button(text, ButtonVariant::Outline, ButtonSize::Xs, this);
        chip->setAccessibleName(text);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chips_.emplace_back(value, chip);
        // One more chip may start a new row, so the layout has to ask for the height again.
        updateGeometry();
        return chip;
    }
    QAbstractButton* chip(const QString& value) const {
        for (const auto& [v, c] : chips_)
            if (v == value) return c;
        return nullptr;
    }
    // Sets the checked state of every chip. A checkable button unchecks itself when pressed again,
    // and this puts it back.
    void setChosen(const QString& value) {
        for (const auto& [v, c] : chips_) {
            c->setChecked(v == value);
            c->setVariant(v == value ? ButtonVariant::Default : ButtonVariant::Outline);
        }
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Before the row has been given a width, the height is worked out for 240 pixels.
    QSize sizeHint() const override { return {240, place(width() > 0 ? width() : 240, false)}; }
    QSize minimumSizeHint() const override { return {80, place(width() > 0 ? width() : 240, false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Lays the chips out in rows of `width`; returns the height they take.
    int place(int width, bool move) const {
        // Measuring and moving share this one loop, so the height reported to the layout matches
        // where the chips end up.
        constexpr int gap = 6;
        int x = 0, y = 0, rowHeight = 0;
        for (const auto& [value, chip] : chips_) {
            // A button's least size can be more than its hint.
            const QSize size = chip->sizeHint().expandedTo(chip->minimumSize());
            // A chip that would cross the right edge starts a new row. In a width of 100, chips
            // 60, 50 and 30 wide give 60 alone, then 50 and 30 together, ending at 86. Testing x
            // first keeps a chip wider than the whole row from leaving an empty row above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            if (move) chip->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + gap;
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight;
    }
    std::vector<std::pair<QString, Button*>> chips_;
};

// What reading the index hands back. ok stays false when there is no source, no bytes or no valid
// JSON; single bad entries are counted inside the index instead.
struct ReadIndex {
    bool ok = false;
    engine::TemplateIndex index;
};

}  // namespace

TemplateSources shippedTemplateSources() {
    // The static's initialiser runs once, at the first call, so the resources are registered
    // before any of the returned functions can look for them.
    static const bool initialised = [] {
        initTemplateResources();
        return true;
    }();
    (void)initialised;
    TemplateSources s;
    s.index = []() -> std::optional<QByteArray> { return QByteArray(engine::shippedTemplateIndexJson()); };
    s.file = [](const QString& id) { return readResource(QStringLiteral(":/templates/") + id + QStringLiteral(".tovmo")); };
    // A picture that can't be loaded comes back as a null QImage, which requestThumbnails() skips,
    // leaving the tile with its plain box.
    s.thumbnail = [](const QString& id) {
        return QImage(QStringLiteral(":/templates/") + id + QStringLiteral(".png"));
    };
    return s;
}

// ---------------------------------------------------------------- tile

TemplateTile::TemplateTile(engine::TemplateEntry entry, QWidget* parent)
    : TileButton(parent), entry_(std::move(entry)) {
    setSlot(this, "template-tile");
    setAccessibleName(QStringLiteral("Add ") + entry_.name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TemplateTile::setThumbnail(const QImage& picture) {
    thumbnail_ = picture;
    update();
}

// The early return keeps a repeated call from restarting the spinner. The timer is made the first
// time the tile is busy and used again after that; 12 steps of 80 ms make one turn in 960 ms.
void TemplateTile::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    setProperty("busy", busy);
    if (busy) {
        if (!spin_) {
            spin_ = new QTimer(this);
            spin_->setInterval(80);
            connect(spin_, &QTimer::timeout, this, [this] {
                spinStep_ = (spinStep_ + 1) % 12;
                update();
            });
        }
        spin_->start();
    } else if (spin_) {
        spin_->stop();
    }
    update();
}

void TemplateTile::setFailed(bool failed) {
    if (failed_ == failed) return;
    failed_ = failed;
    // A failed tile is 14 pixels taller, so the layout must measure it again.
    updateGeometry();
    update();
}

void TemplateTile::setSizeBadge(bool shown) {
    sizeBadge_ = shown;
    update();
}

QString TemplateTile::caption() const {
    return failed_ ? QStringLiteral("Couldn't add, click to retry") : templateSizeCaption(entry_);
}

// At 128 pixels wide the tile asks for 168 in height, or 182 after a failure.
QSize TemplateTile::sizeHint() const { return {128, heightForWidth(128)}; }
QSize TemplateTile::minimumSizeHint() const { return {80, heightForWidth(80)}; }
// A failure's note takes two lines.
int TemplateTile::heightForWidth(int width) const { return width + (failed_ ? 54 : 40); }

void TemplateTile::focusOutEvent(QFocusEvent* event) {
    TileButton::focusOutEvent(event);
    // The "Add" hint is also drawn for keyboard focus, so it has to be painted away when focus
    // leaves.
    update();
}

void TemplateTile::paintEvent(QPaintEvent*) {
    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    // While a template is being added every tile is disabled; the busy one stays at full strength
    // so that its spinner stands out.
    if (!isEnabled() && !busy_) p.setOpacity(0.6);
    paintFrame(p);
    if (failed_) {
        p.setPen(QPen(t.destructive, 1.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half of the 1.5 pixel pen, which keeps the whole stroke inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), t.radius + 2, t.radius + 2);
    }
    // The square thumbnail box.
    const double pad = 4;
    // The box takes its side from the width alone; the 40 or 54 pixels added by heightForWidth()
    // are left for the text below it.
    const double side = width() - 2 * pad;
    const QRectF box(pad, pad, side, side);
    QPainterPath clip;
    clip.addRoundedRect(box, t.radius, t.radius);
    p.save();
    p.setClipPath(clip);
    p.fillRect(box, t.muted);
    if (!thumbnail_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(fitPictureInside(QSizeF(thumbnail_.size()), box), thumbnail_);
    }
    // Ends the clip to the rounded box. The name and note lie below the box and wouldn't show if
    // it were still in force.
    p.restore();

    QFont small = font();
    small.setPixelSize(10);
    small.setWeight(QFont::DemiBold);
    // Draws a small label in a corner of the thumbnail box, 4 pixels from its edges. The width is
    // the text's plus 10, so 5 pixels stay free on each side; a corner without the right or bottom
    // flag counts as left or top.
    const auto badge = [&](const QString& text, Qt::Alignment corner) {
        const QFontMetricsF fm(small);
        const QSizeF size(fm.horizontalAdvance(text) + 10, 16);
        const double x = corner & Qt::AlignRight ? box.right() - 4 - size.width() : box.left() + 4;
        const double y = corner & Qt::AlignBottom ? box.bottom() - 4 - size.height() : box.top() + 4;
        const QRectF r(QPointF(x, y), size);
        p.setPen(Qt::NoPen);
        QColor back = t.background;
        back.setAlphaF(0.85);
        p.setBrush(back);
        p.drawRoundedRect(r, 4, 4);
        p.setPen(t.foreground);
        p.setFont(small);
        p.drawText(r, Qt::AlignCenter, text);
    };
    if (entry_.animated) badge(QStringLiteral("Animated"), Qt::AlignTop | Qt::AlignLeft);
    if (sizeBadge_) badge(entry_.size, Qt::AlignBottom | Qt::AlignRight);

    // The "Add" hint on hover or focus, a spinner while adding.
    if (busy_ || (isEnabled() && (hovered() || hasFocus()))) {
        QColor shade = t.background;
        shade.setAlphaF(0.35);
        p.fillPath(clip, shade);
        const QPointF c = box.center();
        if (busy_) {
            p.setPen(QPen(t.primary, 3, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
            // the minus sign turns the spinner clockwise. Step 3 starts it at -90 degrees, six
            // o'clock, and 12 steps of 30 degrees close the circle without a jump.
            p.drawArc(QRectF(c.x() - 12, c.y() - 12, 24, 24), -spinStep_ * 30 * 16, 270 * 16);
        } else {
            QFont f = font();
            f.setPixelSize(12);
            f.setWeight(QFont::DemiBold);
            const QRectF pill(c.x() - 26, c.y() - 13, 52, 26);
            p.setPen(Qt::NoPen);
            p.setBrush(t.primary);
            p.drawRoundedRect(pill, 13, 13);
            p.setPen(t.primaryForeground);
            p.setFont(f);
            p.drawText(pill, Qt::AlignCenter, QStringLiteral("Add"));
        }
    }

    QFont name = font();
    name.setPixelSize(12);
    name.setWeight(QFont::Medium);
    p.setFont(name);
    p.setPen(t.foreground);
    // On a tile 128 wide the box ends at 124, the name runs from 129 to 145 and the size note from
    // there to 160, within the 168 of the height.
    const QRectF nameBox(pad + 2, box.bottom() + 5, width() - 2 * pad - 4, 16);
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(name).elidedText(entry_.name, Qt::ElideRight, nameBox.width()));
    QFont note = font();
    note.setPixelSize(11);
    p.setFont(note);
    p.setPen(failed_ ? t.destructive : t.mutedForeground);
    if (failed_) {
        // The failure's note wraps in a box 30 high instead of being cut short, which is what the
        // extra tile height is for.
        p.drawText(QRectF(nameBox.left(), nameBox.bottom() + 1, nameBox.width(), 30),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption());
        return;
    }
    const QRectF noteBox(nameBox.left(), nameBox.bottom(), nameBox.width(), 15);
    p.drawText(noteBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(note).elidedText(caption(), Qt::ElideRight, noteBox.width()));
}

// ---------------------------------------------------------------- panel

TemplatesPanel::TemplatesPanel(engine::EditorContext& context, ToastStore& toasts, TemplateSources sources,
                               QWidget* parent)
    : QWidget(parent), context_(context), toasts_(toasts), sources_(std::move(sources)) {
    setSlot(this, "templates-panel");
    setAccessibleName(QStringLiteral("Templates"));
    // A project must be open when the panel is made. The canvas is copied so that the handler
    // below can tell a change of size from other edits.
    canvas_ = context_.project().project()->canvas;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(QStringLiteral("Templates")));

    auto* controls = new QWidget;
    auto* box = new QVBoxLayout(controls);
    box->setContentsMargins(12, 0, 12, 8);
    box->setSpacing(8);
    search_ = new Input;
    search_->setAccessibleName(QStringLiteral("Search templates"));
    search_->setPlaceholderText(QStringLiteral("Search templates or tags"));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, &TemplatesPanel::setSearchText);
    box->addWidget(search_);

    sizeToggle_ = new ToggleGroup(ToggleGroup::Single);
    sizeToggle_->setAccessibleName(QStringLiteral("Template size"));
    sizeToggle_->setVariant(ToggleVariant::Outline);
    sizeToggle_->setSize(ToggleSize::Sm);
    sizeToggle_->setSpacing(0);
    for (const auto& [value, text] : {std::pair{"this", "This size"}, std::pair{"all", "All sizes"}}) {
        auto* item = sizeToggle_->addItem(QString::fromLatin1(value), QString::fromLatin1(text));
        item->setAccessibleName(QString::fromLatin1(text));
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Set before the signal is connected, so it can't reach setSizeFilter() while the chips and
    // the list don't exist yet.
    sizeToggle_->setValue(sizeFilter_);
    connect(sizeToggle_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        // Pressing the chosen one keeps it chosen.
        if (value.isEmpty()) sizeToggle_->setValue(sizeFilter_);
        else setSizeFilter(value);
    });
    box->addWidget(sizeToggle_);

    chipsRow_ = new QWidget;
    chipsBox_ = new QVBoxLayout(chipsRow_);
    chipsBox_->setContentsMargins(0, 0, 0, 2);
    box->addWidget(chipsRow_);
    column->addWidget(controls);

    scroll_ = new ScrollArea;
    column->addWidget(scroll_, 1);

    // The list follows the canvas size; other edits change nothing here.
    context_.project().changed.connect(this, [this](const model::ProjectPtr&) {
        const model::ProjectPtr& project = context_.project().project();
        // With no project the list stays as it was for the last canvas.
        if (!project) return;
        if (project->canvas.width == canvas_.width && project->canvas.height == canvas_.height) return;
        canvas_ = project->canvas;
        rebuild();
    });
    // No index has been read at this point; that waits for showEvent().
    rebuild();
}

TemplatesPanel::~TemplatesPanel() = default;

void TemplatesPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadIndex();
}

void TemplatesPanel::loadIndex() {
    if (indexRead_) return;
    // Set before the reading starts, so showing the panel again in the meantime doesn't start a
    // second one. It isn't cleared after a failure either, so later shows don't repeat the
    // attempt.
    indexRead_ = true;
    loading_ = true;
    rebuild();
    // The source is copied into the work function, which therefore doesn't touch the panel's
    // members.
    auto source = sources_.index;
    runInBackground<ReadIndex>(
        this,
        [source] {
            ReadIndex read;
            const std::optional<QByteArray> bytes = source ? source() : std::nullopt;
            if (!bytes) return read;
            const model::Json json = model::Json::parse(bytes->constData(), bytes->constData() + bytes->size(),
                                                        nullptr, false);
            // Parsing is called with exceptions turned off, so malformed text arrives here as a
            // discarded value.
            if (json.is_discarded()) return read;
            read.ok = true;
            read.index = engine::parseTemplateIndex(json);
            return read;
        },
        [this](ReadIndex read) {
            // Cleared on failure too, before the rebuild, or the list would go on saying that it
            // is loading.
            loading_ = false;
            if (!read.ok) {
                toasts_.error(QStringLiteral("Couldn't load templates"));
            } else {
                index_ = std::move(read.index.templates);
                // Bad entries don't stop the good ones from being listed; the user is only told
                // how many were left out.
                if (read.index.invalid > 0) toasts_.warning(engine::unlistedTemplatesText(read.index.invalid));
            }
            rebuild();
        });
}

// Serves both typing and calls from code. When the text comes from code, the field is updated with
// its signals blocked, so this method isn't entered a second time.
void TemplatesPanel::setSearchText(const QString& text) {
    if (search_->text() != text) {
        const QSignalBlocker block(search_);
        search_->setText(text);
    }
    if (text == searchText_) return;
    searchText_ = text;
    rebuild();
}

void TemplatesPanel::setSizeFilter(const QString& filter) {
    // Any value other than "all" counts as "this".
    const QString value = filter == QLatin1String("all") ? filter : QStringLiteral("this");
    if (sizeToggle_->value() != value) sizeToggle_->setValue(value);
    // If setting the toggle above reported the change, the nested call has already stored the
    // filter and rebuilt, and this call stops here.
    if (value == sizeFilter_) return;
    sizeFilter_ = value;
    rebuild();
}

void TemplatesPanel::setCategory(const QString& category) {
    category_ = category.isEmpty() ? QStringLiteral("all") : category;
    // Rebuilt even when it is the same: pressing the chosen chip keeps it chosen.
    rebuild();
}

// isHidden() asks about the row's own setting, so the answer is right even while the panel itself
// isn't on screen.
QWidget* TemplatesPanel::categoryChips() const { return chipsRow_->isHidden() ? nullptr : chips_.data(); }

QList<TemplateTile*> TemplatesPanel::tiles() const {
    QList<TemplateTile*> out;
    for (const auto& t : tiles_)
        if (t) out << t;
    return out;
}

TemplateTile* TemplatesPanel::tile(const QString& id) const {
    for (const auto& t : tiles_)
        if (t && t->entry().id == id) return t;
    return nullptr;
}

// Keeps the existing chips while the offered categories stay the same and only moves the pressed
// state. The row is hidden with fewer than two categories, since there would be nothing to choose
// between.
void TemplatesPanel::rebuildChips(const QStringList& offered, const QString& chosen) {
    const bool shown = offered.size() > 1;
    chipsRow_->setVisible(shown);
    QStringList values{QStringLiteral("all")};
    values << offered;
    if (values != chipValues_ || !chips_) {
        // The old chips may hold the one being clicked: they go later.
        if (chips_) {
            chips_->hide();
            chipsBox_->removeWidget(chips_);
            chips_->deleteLater();
        }
        chipValues_ = values;
        auto* chips = new ChipRow;
        for (const QString& value : values) {
            const QString text = value == QLatin1String("all") ? QStringLiteral("All") : value;
            auto* chip = chips->addChip(value, text);
            connect(chip, &QAbstractButton::clicked, this, [this, value] { setCategory(value); });
        }
        chips_ = chips;
        chipsBox_->addWidget(chips);
    }
    // The cast holds because chips_ is given nothing but a ChipRow, just above.
    static_cast<ChipRow*>(chips_.data())->setChosen(chosen);
}

QAbstractButton* TemplatesPanel::categoryChip(const QString& value) const {
    if (!chips_) return nullptr;
    return static_cast<ChipRow*>(chips_.data())->chip(value);
}

// Builds the whole list anew from the index and the filters. Busy and failed marks and cached
// pictures are put back from the panel's own members, so a rebuild in the middle of an addition
// still shows the spinner on the right tile.
void TemplatesPanel::rebuild() {
    const engine::TemplateListing listing =
        engine::listTemplates(index_, canvas_, sizeFilter_, category_, searchText_);
    // If the filters no longer offer the chosen category, "All" is shown as pressed, but category_
    // keeps its value and is pressed again once it is offered.
    const QString chosen = listing.categories.contains(category_) ? category_ : QStringLiteral("all");
    rebuildChips(listing.categories, chosen);

    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    // The old tiles are still alive until their deferred deletion, so they are dropped here to
    // keep tile() and tiles() from returning them.
    tiles_.clear();
    message_ = nullptr;
    body_ = new QWidget;
    setSlot(body_, "templates-list");
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(0);
    if (loading_ || listing.shown.empty()) {
        message_ = libraryNote(loading_ ? QStringLiteral("Loading templates…") : listing.emptyText);
        message_->setAccessibleName(message_->text());
        message_->setAlignment(Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(message_);
    } else {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        int i = 0;
        for (const engine::TemplateEntry& entry : listing.shown) {
            auto* tile = new TemplateTile(entry);
            tile->setSizeBadge(templateShowsSizeBadge(entry, canvas_, sizeFilter_));
            tile->setFailed(failed_.contains(entry.id));
            // An empty adding_ equals no id, so no tile is busy when nothing is being added.
            tile->setBusy(adding_ == entry.id);
            tile->setEnabled(!adding_);
            if (auto it = thumbnails_.find(entry.id); it != thumbnails_.end()) tile->setThumbnail(it->second);
            // The click handler needs its own copy, because the entry belongs to a listing that
            // ends with this method.
            const QString id = entry.id;
            connect(tile, &QAbstractButton::clicked, this, [this, id] { addTemplate(id); });
            // Two tiles to a row: the fifth, with i at 4, goes to row 2, column 0.
            grid->addWidget(tile, i / 2, i % 2);
            tiles_.emplace_back(tile);
            ++i;
        }
        column->addLayout(grid);
    }
    column->addStretch(1);
    scroll_->setContent(body_);
    // Has to come after the loop, as the wanted ids are read from tiles_.
    requestThumbnails();
}

// Asks only for pictures of tiles now listed that weren't asked for before. If 12 tiles are shown
// and 5 were requested earlier, 7 are fetched, in one batch.
void TemplatesPanel::requestThumbnails() {
    QStringList wanted;
    for (const auto& t : tiles_)
        if (t && !requested_.contains(t->entry().id)) wanted << t->entry().id;
    if (wanted.isEmpty() || !sources_.thumbnail) return;
    // Marked before the work starts, so a rebuild in the meantime doesn't fetch them twice. An id
    // whose picture turns out null stays marked and isn't asked for again.
    for (const QString& id : wanted) requested_.insert(id);
    auto source = sources_.thumbnail;
    using Pictures = std::vector<std::pair<QString, QImage>>;
    runInBackground<Pictures>(
        this,
        [source, wanted] {
            Pictures out;
            for (const QString& id : wanted) {
                QImage picture = source(id);
                // The longer side becomes 320 and the shape is kept: 1080×1920 turns into 180×320.
                if (picture.width() > kThumbnailSide || picture.height() > kThumbnailSide)
                    picture = picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
                out.emplace_back(id, std::move(picture));
            }
            return out;
        },
        [this](Pictures pictures) {
            for (auto& [id, picture] : pictures) {
                if (picture.isNull()) continue;
                // Stored even if the tile has been filtered away by now; the next rebuild that
                // lists it finds the picture here.
                thumbnails_[id] = picture;
                if (TemplateTile* t = tile(id)) t->setThumbnail(picture);
            }
        });
}

void TemplatesPanel::addTemplate(const QString& id) {
    // One addition at a time: further calls are ignored until finishAdding() clears adding_.
    if (adding_) return;
    adding_ = id;
    for (TemplateTile* t : tiles()) {
        t->setBusy(t->entry().id == id);
        t->setEnabled(false);
    }
    auto source = sources_.file;
    // Only the bytes are fetched in the work function; the project is changed later, in
    // finishAdding().
    runInBackground<std::optional<QByteArray>>(
        this, [source, id] { return source ? source(id) : std::nullopt; },
        [this, id](std::optional<QByteArray> bytes) { finishAdding(id, bytes); });
}

void TemplatesPanel::finishAdding(const QString& id, const std::optional<QByteArray>& bytes) {
    // The id stands in for the name in the message if the index doesn't hold the template.
    QString name = id;
    for (const auto& e : index_)
        if (e.id == id) name = e.name;
    std::optional<QString> failure;
    int added = 0;
    if (!bytes) {
        failure = QStringLiteral("Template file is missing.");
    } else {
        // Exceptions from the insertion end here as a message, so the clean-up below runs after a
        // failure as well and the tiles don't stay disabled.
        try {
            added = engine::insertTemplate(context_.project(), context_.ui(), context_.assets(), *bytes);
        } catch (const engine::ProjectFileError& e) {
            failure = e.sentence();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (failure) {
        // The mark is kept until an addition of this template succeeds, and rebuild() reads it for
        // new tiles.
        failed_.insert(id);
        toasts_.error(QStringLiteral("Couldn't add ") + name, *failure);
    } else {
        failed_.remove(id);
        toasts_.success(engine::addedFramesText(added));
    }
    adding_.reset();
    // These are the tiles listed now, which may not be those that were disabled at the start if a
    // filter changed in between.
    for (TemplateTile* t : tiles()) {
        t->setBusy(false);
        t->setEnabled(true);
        t->setFailed(failed_.contains(t->entry().id));
    }
    // Sent after success and failure alike, and last, so a receiver finds the tiles enabled and
    // can start another addition.
    Q_EMIT addFinished(id);
}

}  // namespace tovasco::ui
