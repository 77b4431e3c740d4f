/*
 * Builds the brand kit tab, where colours, fonts and logos are added, removed and put to use in
 * the project. An edit goes through change() to kit_, and the kit's changed signal makes rebuild()
 * replace the whole body. Some parts are refreshed in place instead: the swatch hints when the UI
 * state changes, and the suggested colours when the project does. Logo pictures are decoded off
 * the window's thread, cached by id in logoPictures_ and handed to the tiles that stand when they
 * arrive. The kit is loaded when the panel is shown, unless it already is.
 */
#include "features/templates/brand_panel.h"

#include "document/history.h"
#include "document/ui_state.h"
#include "features/properties/color_field.h"
#include "features/properties/control_context.h"
#include "features/library/library_tiles.h"
#include "features/templates/background_work.h"
#include "features/templates/template_texts.h"
#include "files/editor_context.h"
#include "files/storage.h"
#include "media/font_import.h"
#include "media/media_files.h"
#include "render/colors.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "shell/toasts.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

// A small round button with a cross.
class RemoveButton : public QAbstractButton {
public:
    // The button shows no text, so the accessible name is what tells a screen reader which entry
    // it removes.
    RemoveButton(const QString& name, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setSlot(this, "brand-remove");
        setAccessibleName(name);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(18, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the ellipse's edge, so without this inset part of the outline
        // would fall outside the widget and be cut off.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(hasFocus() ? t.ring : t.border, 1));
        p.setBrush(underMouse() ? t.destructive : t.background);
        p.drawEllipse(r);
        p.setPen(QPen(underMouse() ? t.destructiveForeground : t.foreground, 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        p.drawLine(c + QPointF(-3, -3), c + QPointF(3, 3));
        p.drawLine(c + QPointF(3, -3), c + QPointF(-3, 3));
    }
    // paintEvent() picks its colours by underMouse(), so crossing the edge in either direction
    // asks for a repaint.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

// A button that fills the cell, with a remove button at its top-right
// corner shown while the pointer is over the cell or either has the focus.
class RemovableCell : public QWidget {
public:
    // Takes both buttons as children, so the cell owns them from here on. It filters their events
    // because focus changes go to the buttons and not to the cell. The remove button stays hidden
    // until sync() shows it.
    RemovableCell(QAbstractButton* main, RemoveButton* remove, int height) : main_(main), remove_(remove) {
        main_->setParent(this);
        remove_->setParent(this);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        main_->installEventFilter(this);
        remove_->installEventFilter(this);
        remove_->hide();
    }

protected:
    // The remove button sits over the main button's top-right corner, half outside it.
    void resizeEvent(QResizeEvent*) override {
        // In a cell 40 wide and 37 high the main button gets 35 × 32, starting 5 below the top.
        // The 18-pixel remove button stands at x = 22, so it reaches 5 past the main button's
        // right and top edges; raise() makes sure it is drawn and clicked on top.
        constexpr int overhang = 5;
        main_->setGeometry(rect().adjusted(0, overhang, -overhang, 0));
        remove_->move(width() - remove_->width(), 0);
        remove_->raise();
    }
    void enterEvent(QEnterEvent* e) override {
        sync(true);
        QWidget::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        sync(false);
        QWidget::leaveEvent(e);
    }
    // This only watches, and the event still reaches the button. When a focus event arrives,
    // hasFocus() already gives the new state, so sync() can ask the buttons directly.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) sync(underMouse());
        return QWidget::eventFilter(watched, event);
    }

private:
    // A hidden widget can't be reached with Tab, so focus on the main button has to reveal the
    // remove button, and the remove button's own focus has to keep it there once the main button
    // has lost it.
    void sync(bool hovered) { remove_->setVisible(hovered || main_->hasFocus() || remove_->hasFocus()); }
    QAbstractButton* main_;
    RemoveButton* remove_;
};

void paintChecks(QPainter& p, const QRectF& r) {
    p.save();
    p.setClipRect(r);
    const int step = 4;
    // A row is drawn while its top lies inside the rectangle, so the last one may run over: a
    // height of 29 takes 8 rows of 4, which is 32, and the clip cuts the spare 3. Columns work the
    // same way.
    for (int y = 0; y * step < r.height(); ++y)
        for (int x = 0; x * step < r.width(); ++x)
            p.fillRect(QRectF(r.left() + x * step, r.top() + y * step, step, step),
                       (x + y) % 2 ? QColor(0xd4, 0xd4, 0xd8) : QColor(0xfa, 0xfa, 0xfa));
    p.restore();
}

// A colour as a rounded square button.
class SwatchButton : public QAbstractButton {
public:
    SwatchButton(const QString& color, const QString& name) : color_(color) {
        setSlot(this, "brand-swatch");
        setAccessibleName(name);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath shape;
        shape.addRoundedRect(r, t.radius, t.radius);
        const QColor color = engine::colorFromText(color_);
        // A see-through colour gets checks first and is then filled over them, so its transparency
        // can be seen. At alpha 255 the fill would hide them, so they are left out.
        if (color.alpha() < 255) {
            p.save();
            p.setClipPath(shape);
            paintChecks(p, r);
            p.restore();
        }
        p.fillPath(shape, color);
        p.setPen(QPen(hasFocus() ? t.ring : (underMouse() ? t.foreground : t.border), hasFocus() ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString color_;
};

// A logo as a tile: its picture, or its name while there is none.
class LogoButton : public TileButton {
public:
    // `picture` is null while the logo isn't decoded; the tile then draws the name until
    // setPicture() brings an image. The image is copied, so the tile doesn't depend on the
    // caller's cache entry staying in place.
    LogoButton(const engine::BrandLogo& logo, const QImage* picture) : name_(logo.name) {
        setSlot(this, "brand-logo");
        setAccessibleName(QStringLiteral("Add logo ") + logo.name + QStringLiteral(" to the canvas"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        if (picture) picture_ = *picture;
    }
    void setPicture(const QImage& picture) {
        picture_ = picture;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        paintFrame(p);
        const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
        if (!picture_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(fitPictureInside(QSizeF(picture_.size()), box), picture_);
            return;
        }
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(t.mutedForeground);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, name_);
    }

private:
    QString name_;
    QImage picture_;
};

// A section titled `title` under its heading; its layout is a QVBoxLayout.
QWidget* sectionBlock(const QString& title, const QString& headingText) {
    auto* section = new QWidget;
    setSlot(section, "brand-section");
    section->setAccessibleName(title);
    auto* box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    QLabel* heading = librarySectionHeading(headingText);
    // BrandKitPanel::heading() finds the label by this object name, and section() finds the block
    // by its accessible name. Both go by the fixed title, because the visible text is made from
    // the number of entries.
    heading->setObjectName(title);
    box->addWidget(heading);
    return section;
}

// Gives nothing when the file can't be opened. The one byte past the limit lets the receiver tell
// an oversized file from one that just fits: with a limit of 10, a file of 10 bytes yields 10 and
// one of 25 yields 11.
std::optional<engine::MediaFile> readChosenFile(const QString& path, qint64 limit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Never more than the limit allows: a bigger file is refused without being read whole.
    return engine::MediaFile{QFileInfo(path).fileName(), QString(), f.read(limit + 1), std::nullopt};
}

// The longest side, in pixels, of a logo picture kept for its tile; smaller pictures keep their
// size.
constexpr int kLogoPictureSide = 160;

// An open-file dialog over `owner`'s window; nothing when it is cancelled.
std::function<std::optional<QString>()> fileChooser(QWidget* owner, const QString& title, const QString& filter) {
    // The window is looked up when the dialog opens, since the panel may not stand in its final
    // window yet when the constructor makes the chooser. `owner` is held as a plain pointer and
    // must outlive the function.
    return [owner, title, filter]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(owner->window(), title, QString(), filter);
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
}

// "Add font" and "Add logo": the chooser asked when clicked (read then, so
// tests can replace it), the chosen file handed on.
Button* addFileButton(const QString& label, const QString& tooltip,
                      const std::function<std::optional<QString>()>& choose,
                      std::function<void(const QString&)> add) {
    auto* button = new Button(label, ButtonVariant::Outline, ButtonSize::Sm);
    button->setAccessibleName(label);
    new Tooltip(button, tooltip);
    // Because `choose` is captured by reference, it must be an object that outlives the button's
    // clicks, as the panel's members do, and not a temporary. `add` is copied and has no such
    // condition.
    QObject::connect(button, &QAbstractButton::clicked, button, [&choose, add] {
        if (!choose) return;
        if (const auto path = choose()) add(*path);
    });
    return button;
}

}  // namespace

BrandKitPanel::BrandKitPanel(engine::EditorContext& context, ToastStore& toasts, QWidget* parent)
    : QWidget(parent), context_(context), kit_(context.brandKit()), toasts_(toasts) {
    setSlot(this, "brand-panel");
    setAccessibleName(QStringLiteral("Brand kit"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHeader(QStringLiteral("Brand kit")));
    scroll_ = new ScrollArea;
    column->addWidget(scroll_, 1);

    pickFontFile = fileChooser(this, QStringLiteral("Add brand font file"),
                               QStringLiteral("Fonts (*.ttf *.otf *.woff *.woff2)"));
    pickLogoFile = fileChooser(this, QStringLiteral("Add brand logo file"),
                               QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.svg)"));

    // The handler uses the panel, so the connection is kept in a member; the two below pass the
    // panel itself to connect(). Kit edits rely on this signal to be redrawn, since the add and
    // remove methods don't touch the widgets.
    subscriptions_.push_back(kit_.changed.connect([this] { rebuild(); }));
    // The project's colours are counted again only while the tab is on show.
    context_.project().changed.connect(this, [this](const model::ProjectPtr&) {
        // A count put off while the panel is hidden is caught up in showEvent(), which reads the
        // flag.
        if (isVisible()) refreshSuggestions();
        else suggestionsStale_ = true;
    });
    context_.ui().changed.connect(this, [this](const model::EditorUiState&) { refreshHints(); });
    rebuild();
}

BrandKitPanel::~BrandKitPanel() = default;

void BrandKitPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading comes first: if it happens, its rebuild also refreshes the suggestions and clears
    // the stale flag, so they aren't counted a second time below.
    load();
    if (suggestionsStale_) refreshSuggestions();
}

// Does its work once and returns early when the kit is loaded. The rebuild is needed even for an
// empty kit, because the note "No brand colors yet." is held back until loaded() is true.
void BrandKitPanel::load() {
    if (kit_.loaded()) return;
    kit_.loadBrandKit();
    rebuild();
}

bool BrandKitPanel::somethingSelected() const { return !context_.ui().state().selectedLayerIds.empty(); }

// Colours are compared as text, so the argument must be spelled as in the kit. A colour without a
// swatch gives an empty string.
QString BrandKitPanel::colorHint(const QString& color) const {
    for (const auto& [c, tip] : hints_)
        if (c == color && tip) return tip->text();
    return {};
}

// Searches the current body, so an old one still waiting for deletion isn't found. The match needs
// the accessible name, a "slot" property and an empty object name; the last test leaves out
// widgets that carry a name of their own, such as headings and logo tiles. Null when nothing fits.
QWidget* BrandKitPanel::section(const QString& title) const {
    if (!body_) return nullptr;
    for (QWidget* w : body_->findChildren<QWidget*>())
        if (w->accessibleName() == title && w->property("slot").isValid() && w->objectName().isEmpty()) return w;
    return nullptr;
}

QLabel* BrandKitPanel::heading(const QString& title) const {
    return body_ ? body_->findChild<QLabel*>(title) : nullptr;
}

void BrandKitPanel::rebuild() {
    if (body_) {
        // Detached at once, deleted later: one of its buttons may be the one being clicked.
        body_->hide();
        body_->deleteLater();
    }
    // These refer to widgets of the old body. They are reset before the new one is built so that
    // refreshHints() and refreshSuggestions() can't work on widgets that are about to go;
    // buildColors() fills them again.
    hints_.clear();
    suggestions_ = nullptr;
    suggestionsBox_ = nullptr;
    newColor_ = nullptr;
    body_ = new QWidget;
    setSlot(body_, "brand-body");
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(20);
    column->addWidget(libraryNote(brandKitNote()));
    column->addWidget(buildColors());
    column->addWidget(buildFonts());
    column->addWidget(buildLogos());
    column->addStretch(1);
    scroll_->setContent(body_);
    // Pictures of logos that left the kit are let go.
    std::erase_if(logoPictures_, [this](const auto& entry) {
        return std::none_of(kit_.kit().logos.begin(), kit_.kit().logos.end(),
                            [&](const engine::BrandLogo& l) { return l.id == entry.first; });
    });
    // Comes after the tiles are built and the cache is pruned, so that just the logos still
    // without a picture are decoded.
    decodeLogos();
}

QWidget* BrandKitPanel::buildColors() {
    const engine::BrandKit& kit = kit_.kit();
    QWidget* block = sectionBlock(QStringLiteral("Brand colors"), brandColorsHeading(int(kit.colors.size())));
    auto* box = static_cast<QVBoxLayout*>(block->layout());
    if (kit.colors.isEmpty()) {
        if (kit_.loaded()) box->addWidget(libraryNote(QStringLiteral("No brand colors yet.")));
    } else {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(8);
        constexpr int columns = 6;
        // Equal stretch on all six columns keeps a lone swatch at about a sixth of the width
        // instead of letting it fill the row.
        for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
        int i = 0;
        const bool selected = somethingSelected();
        for (const QString& color : kit.colors) {
            auto* swatch = new SwatchButton(color, QStringLiteral("Use brand color ") + color);
            auto* tip = new Tooltip(swatch, brandColorHint(color, selected));
            hints_.emplace_back(color, tip);
            // The handlers hold their own copy of the colour. Removing one can rebuild the panel
            // while the click is still running, and the copy lives on in the button, which is
            // deleted later.
            connect(swatch, &QAbstractButton::clicked, this, [this, color] { useColor(color); });
            auto* remove = new RemoveButton(QStringLiteral("Remove brand color ") + color);
            connect(remove, &QAbstractButton::clicked, this, [this, color] { removeColor(color); });
            // Cells fill row by row: the eighth colour has i = 7 and lands in row 1, column 1. Of
            // the height of 37, the cell leaves 32 to the swatch.
            grid->addWidget(new RemovableCell(swatch, remove, 37), i / columns, i % columns);
            ++i;
        }
        box->addLayout(grid);
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    properties::ControlContext controls;
    controls.storage = &context_.localStorage();
    newColor_ = new properties::ColorField(controls);
    newColor_->setAriaLabel(QStringLiteral("New brand color"));
    // The panel keeps the value in newColorValue_ and not just in the field, so a colour being
    // chosen survives a rebuild. A change is stored there first and then set back on the field.
    newColor_->setValue(newColorValue_);
    newColor_->onChange = [this](const QString& color) {
        newColorValue_ = color;
        if (newColor_) newColor_->setValue(color);
    };
    row->addWidget(newColor_, 1);
    auto* add = new Button(QStringLiteral("Add color"), ButtonVariant::Outline, ButtonSize::Sm);
    add->setAccessibleName(QStringLiteral("Add color"));
    connect(add, &QAbstractButton::clicked, this, [this] { addColor(newColorValue_); });
    row->addWidget(add);
    box->addLayout(row);

    suggestions_ = new QWidget;
    suggestionsBox_ = new QVBoxLayout(suggestions_);
    suggestionsBox_->setContentsMargins(0, 0, 0, 0);
    box->addWidget(suggestions_);
    // The container is new and empty, so the remembered list is emptied to match before it is
    // filled.
    shownSuggestions_.clear();
    refreshSuggestions();
    return block;
}

QWidget* BrandKitPanel::buildSuggestions() {
    auto* block = new QWidget;
    setSlot(block, "brand-suggestions");
    block->setAccessibleName(QStringLiteral("From this project"));
    auto* box = new QVBoxLayout(block);
    box->setContentsMargins(0, 4, 0, 0);
    box->setSpacing(6);
    box->addWidget(libraryNote(QStringLiteral("From this project")));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    constexpr int columns = 8;
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
    int i = 0;
    // Reads shownSuggestions_, so refreshSuggestions() has to store the new list before it calls
    // this method. A click adds the colour to the kit; it doesn't apply it to the canvas.
    for (const QString& color : shownSuggestions_) {
        auto* swatch = new SwatchButton(color, QStringLiteral("Add ") + color + QStringLiteral(" to brand colors"));
        swatch->setFixedHeight(24);
        new Tooltip(swatch, QStringLiteral("Add ") + color);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { addColor(color); });
        grid->addWidget(swatch, i / columns, i % columns);
        ++i;
    }
    box->addLayout(grid);
    return block;
}

// Called on project changes, on showing and from each rebuild. Without a project the list is empty
// and the container is hidden.
void BrandKitPanel::refreshSuggestions() {
    suggestionsStale_ = false;
    if (!suggestionsBox_) return;
    const model::ProjectPtr project = context_.project().project();
    const QStringList next = project ? brandColorSuggestions(*project, kit_.kit().colors) : QStringList{};
    // An unchanged list keeps its swatches, so project edits that don't alter the suggestions
    // leave the widgets alone. An empty list has nothing in the box, so it falls through and the
    // container is hidden again.
    if (next == shownSuggestions_ && suggestionsBox_->count() > 0) return;
    shownSuggestions_ = next;
    // Deleting a layout item leaves its widget alive, so the widget is disposed of separately. It
    // is hidden now and deleted later because the swatch being clicked may be inside it, with its
    // signal still running.
    while (QLayoutItem* item = suggestionsBox_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!next.isEmpty()) suggestionsBox_->addWidget(buildSuggestions());
    suggestions_->setVisible(!next.isEmpty());
}

// The wording depends on whether a layer is selected. Changing the texts in place spares a rebuild
// on each change of the UI state, which would also take the focus from the button in use.
void BrandKitPanel::refreshHints() {
    const bool selected = somethingSelected();
    for (const auto& [color, tip] : hints_)
        if (tip) tip->setText(brandColorHint(color, selected));
}

QWidget* BrandKitPanel::buildFonts() {
    const engine::BrandKit& kit = kit_.kit();
    QWidget* block = sectionBlock(QStringLiteral("Brand fonts"), brandFontsHeading(int(kit.fonts.size())));
    auto* box = static_cast<QVBoxLayout*>(block->layout());
    for (const engine::BrandFont& font : kit.fonts) {
        auto* row = new QWidget;
        setSlot(row, "brand-font");
        row->setAccessibleName(font.family);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 2, 2, 2);
        h->setSpacing(6);
        auto* name = new QLabel(font.family);
        QFont nameFont = name->font();
        nameFont.setPixelSize(12);
        name->setFont(nameFont);
        // Ignoring the label's own width keeps a long family name from widening the panel; the
        // label takes what the two buttons leave.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(name, 1);
        auto* use = new Button(QStringLiteral("Use"), ButtonVariant::Secondary, ButtonSize::Xs);
        use->setAccessibleName(QStringLiteral("Use"));
        // The handlers keep the id and not a reference to the font, because the kit's list may
        // have changed by the time of the click.
        const QString id = font.id;
        connect(use, &QAbstractButton::clicked, this, [this, id] { useFont(id); });
        h->addWidget(use);
        auto* remove = new Button(QStringLiteral("×"), ButtonVariant::Ghost, ButtonSize::IconXs);
        remove->setAccessibleName(QStringLiteral("Remove brand font ") + font.family);
        new Tooltip(remove, QStringLiteral("Remove from brand kit"));
        connect(remove, &QAbstractButton::clicked, this, [this, id] { removeFont(id); });
        h->addWidget(remove);
        box->addWidget(row);
    }
    box->addWidget(addFileButton(QStringLiteral("Add font"), QStringLiteral("Add brand font file"), pickFontFile,
                                 [this](const QString& path) { addFontFile(path); }));
    return block;
}

QWidget* BrandKitPanel::buildLogos() {
    const engine::BrandKit& kit = kit_.kit();
    QWidget* block = sectionBlock(QStringLiteral("Brand logos"), brandLogosHeading(int(kit.logos.size())));
    auto* box = static_cast<QVBoxLayout*>(block->layout());
    if (!kit.logos.empty()) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(4);
        for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
        int i = 0;
        for (const engine::BrandLogo& logo : kit.logos) {
            // A cached picture is shown at once, so a rebuild doesn't send known logos back to
            // their names. The others start with the name until decodeLogos() delivers.
            auto it = logoPictures_.find(logo.id);
            auto* tile = new LogoButton(logo, it == logoPictures_.end() ? nullptr : &it->second);
            // decodeLogos() finds the tile again by this object name; the two must be spelled
            // alike.
            tile->setObjectName(QStringLiteral("logo:") + logo.id);
            const QString id = logo.id;
            connect(tile, &QAbstractButton::clicked, this, [this, id] { useLogo(id); });
            auto* remove = new RemoveButton(QStringLiteral("Remove brand logo ") + logo.name);
            connect(remove, &QAbstractButton::clicked, this, [this, id] { removeLogo(id); });
            grid->addWidget(new RemovableCell(tile, remove, 77), i / 3, i % 3);
            ++i;
        }
        box->addLayout(grid);
    }
    box->addWidget(addFileButton(QStringLiteral("Add logo"), QStringLiteral("Add brand logo file"), pickLogoFile,
                                 [this](const QString& path) { addLogoFile(path); }));
    return block;
}

void BrandKitPanel::decodeLogos() {
    std::vector<std::pair<QString, QByteArray>> wanted;
    for (const engine::BrandLogo& logo : kit_.kit().logos) {
        // This runs after each rebuild, so logos that have a picture or are being decoded are
        // skipped. Without the second test, a rebuild during decoding would start the same work
        // again.
        if (logoPictures_.count(logo.id) ||
            std::find(decoding_.begin(), decoding_.end(), logo.id) != decoding_.end())
            continue;
        decoding_.push_back(logo.id);
        wanted.emplace_back(logo.id, logo.bytes);
    }
    if (wanted.empty()) return;
    using Pictures = std::vector<std::pair<QString, QImage>>;
    // The worker has its own copy of the ids and bytes and touches neither the panel nor the kit,
    // which may change meanwhile. QImage, unlike QPixmap, can be used off the window's thread.
    runInBackground<Pictures>(
        this,
        [wanted] {
            Pictures pictures;
            for (const auto& [id, bytes] : wanted) {
                QImage picture = QImage::fromData(bytes);
                // Larger pictures shrink with their proportions kept: 640 × 320 becomes 160 × 80,
                // while 100 × 50 stays as it is.
                if (picture.width() > kLogoPictureSide || picture.height() > kLogoPictureSide)
                    picture = picture.scaled(kLogoPictureSide, kLogoPictureSide, Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation);
                pictures.emplace_back(id, std::move(picture));
            }
            return pictures;
        },
        [this](Pictures pictures) {
            // Back on the window's thread. The panel may have been rebuilt since, so the logo and
            // its tile are looked up by id instead of being held by pointer.
            for (auto& [id, picture] : pictures) {
                // Done before the checks below, so the id is released even if decoding failed or
                // the logo has left the kit; otherwise it would be skipped from then on.
                std::erase(decoding_, id);
                const bool inKit = std::any_of(kit_.kit().logos.begin(), kit_.kit().logos.end(),
                                               [&](const engine::BrandLogo& l) { return l.id == id; });
                // A picture for a removed logo is dropped instead of entering the cache. One that
                // couldn't be decoded leaves its tile showing the name.
                if (!inKit || picture.isNull()) continue;
                logoPictures_[id] = picture;
                if (body_)
                    if (auto* tile = body_->findChild<LogoButton*>(QStringLiteral("logo:") + id))
                        tile->setPicture(picture);
            }
        });
}

// Runs one edit of the kit and turns its two expected errors into a toast under `title`. True
// means that `run` ended without throwing; other exceptions pass through to the caller.
bool BrandKitPanel::change(const QString& title, const std::function<void()>& run) {
    try {
        run();
        return true;
    } catch (const engine::BrandKitError& e) {
        toasts_.error(title, e.sentence());
    } catch (const engine::StorageError&) {
        // The kit already shows the change; it couldn't be kept. The storage's
        // own text is for developers ("storage: cannot commit: …").
        toasts_.error(title, QStringLiteral("The brand kit couldn't be written to this computer's storage."));
    }
    return false;
}

// Serves both the "Add color" button and the suggested swatches. A refused text comes back as a
// BrandKitError, which change() reports.
void BrandKitPanel::addColor(const QString& text) {
    change(QStringLiteral("Couldn't add the color"), [&] { kit_.addBrandColor(text); });
}

void BrandKitPanel::removeColor(const QString& color) {
    change(QStringLiteral("Couldn't save the brand kit"), [&] { kit_.removeBrandColor(color); });
}

void BrandKitPanel::removeFont(const QString& id) {
    change(QStringLiteral("Couldn't save the brand kit"), [&] { kit_.removeBrandFont(id); });
}

void BrandKitPanel::removeLogo(const QString& id) {
    change(QStringLiteral("Couldn't save the brand kit"), [&] { kit_.removeBrandLogo(id); });
}

// Reading stands outside change() because a failed open is reported by an empty result and not by
// an exception. `add` runs inside it, so a file the kit refuses is explained in a toast with the
// same title.
void BrandKitPanel::addChosenFile(const QString& path, qint64 limit, const QString& title,
                                  const std::function<void(const engine::MediaFile&)>& add) {
    const auto file = readChosenFile(path, limit);
    if (!file) {
        toasts_.error(title, QStringLiteral("That file no longer exists."));
        return;
    }
    change(title, [&] { add(*file); });
}

void BrandKitPanel::addFontFile(const QString& path) {
    addChosenFile(path, engine::maxFontFileBytes, QStringLiteral("Couldn't add the font"),
                  [this](const engine::MediaFile& file) { kit_.addBrandFont(file); });
}

void BrandKitPanel::addLogoFile(const QString& path) {
    addChosenFile(path, engine::maxImageBytes, QStringLiteral("Couldn't add the logo"),
                  [this](const engine::MediaFile& file) { kit_.addBrandLogo(file); });
}

// The project and not the kit is affected here, so change() isn't used. A toast appears when the
// call returns a message.
void BrandKitPanel::useColor(const QString& color) {
    if (const auto info = engine::useBrandColor(context_.project(), context_.ui(), color)) toasts_.info(*info);
}

// Looks the font up by id in the kit as it is now; an id that has gone does nothing. The loop ends
// after the first match, whether or not using it worked.
void BrandKitPanel::useFont(const QString& id) {
    for (const engine::BrandFont& font : kit_.kit().fonts) {
        if (font.id != id) continue;
        try {
            if (const auto info = engine::useBrandFont(context_.project(), context_.ui(), context_.assets(), font))
                toasts_.info(*info);
        } catch (const engine::BrandKitError& e) {
            toasts_.error(QStringLiteral("Couldn't use the font"), e.sentence());
        }
        return;
    }
}

// Works like useFont(), except that success shows no toast.
void BrandKitPanel::useLogo(const QString& id) {
    for (const engine::BrandLogo& logo : kit_.kit().logos) {
        if (logo.id != id) continue;
        try {
            engine::useBrandLogo(context_.project(), context_.ui(), context_.assets(), logo);
        } catch (const engine::BrandKitError& e) {
            toasts_.error(QStringLiteral("Couldn't add the logo"), e.sentence());
        }
        return;
    }
}

}  // namespace tovasco::ui
