/*
 * Shows library items as buttons that act on a click and can be dragged, and arranges them in
 * grids under headings. A grouped grid takes its groups from groupLibraryItems and makes a section
 * with its own tile grid for each. Both kinds of tile call TileButton::paintFrame first and paint
 * their content over it, reading the current theme at each paint. Dragging is kept out of the
 * buttons, in an event filter installed on each tile. Resource pictures are cached by item id for
 * the whole process, while an icon tile keeps its own rendered pixmap.
 */
#include "features/library/library_tiles.h"

#include "document/path_geometry.h"
#include "features/library/library_picture.h"
#include "features/library/library_search.h"
#include "render/icon_sets.h"
#include "shell/primitives/button.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QApplication>
#include <QDrag>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

// The tiles' pictures are compiled into this library at build time.
static void initLibraryPreviewResources() { Q_INIT_RESOURCE(library_previews); }

namespace tovasco::ui {

namespace {

constexpr int kPad = 6;
constexpr int kLabelHeight = 18;
// A small tile: its glyph over its label, so a word like "Subheading" fits a
// third of a narrow panel.
constexpr int kCompactHeight = 50;

QColor tileColor(bool hovered) {
    const ThemeVariables& t = currentTheme();
    return hovered ? t.accent : t.muted;
}

// Loads a picture on first use and keeps it. A failed load is cached too, as a null pixmap, so the
// resources must be registered before the first lookup. The reference points into the hash and may
// not survive a later insertion, so draw with it at once.
const QPixmap& picture(const QString& itemId) {
    static bool initialised = false;
    if (!initialised) {
        initLibraryPreviewResources();
        initialised = true;
    }
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(itemId);
    if (it == cache.end()) it = cache.insert(itemId, QPixmap(libraryPicturePath(itemId)));
    return *it;
}

// Maps a square view of `side` units onto the largest square centred in box.
void mapView(QPainter& p, const QRectF& box, double side) {
    // In a 60 x 40 box with a side of 100, s is 40: the origin moves 10 to the right and one unit
    // becomes 0.4. Later drawing can then use view units whatever the box.
    const double s = std::min(box.width(), box.height());
    p.translate(box.center().x() - s / 2, box.center().y() - s / 2);
    p.scale(s / side, s / side);
}

// Corners around (50, 50), starting at the top because y grows downwards and the first angle is
// -90. With an inner radius the corners alternate outer and inner, so a five-pointed star has 10
// corners 36 degrees apart. An inner radius of 0 gives a regular polygon.
QPolygonF radial(int count, double outer, double inner) {
    QPolygonF poly;
    const int n = inner > 0 ? count * 2 : count;
    for (int i = 0; i < n; ++i) {
        const double a = (-90 + i * 360.0 / n) * std::numbers::pi / 180;
        const double r = inner > 0 && i % 2 ? inner : outer;
        poly << QPointF(50 + r * std::cos(a), 50 + r * std::sin(a));
    }
    return poly;
}

void paintLinePreview(QPainter& p, const LibraryPreview& pv, const QColor& ink) {
    const bool startHead = pv.startHead == QLatin1String("triangle") || pv.startHead == QLatin1String("circle");
    const bool endHead = pv.endHead != QLatin1String("none");
    QPen pen(ink, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (pv.dashed) pen.setDashPattern({4.0 / 8, 8.0 / 8});
    p.setPen(pen);
    p.drawLine(QPointF(startHead ? 28 : 12, 50), QPointF(endHead ? 72 : 88, 50));
    // Each head sets its own pen and brush, since the shaft's pen would outline the filled ones.
    // Start and end shapes mirror each other about x = 50, and a kind not named here, such as
    // "none", draws nothing.
    auto head = [&](const QString& kind, bool start) {
        if (kind == QLatin1String("triangle")) {
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(libraryPainterPath(start ? QStringLiteral("M28 50 L45 38 L45 62 Z")
                                                : QStringLiteral("M72 50 L55 38 L55 62 Z")));
        } else if (kind == QLatin1String("open")) {
            p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(libraryPainterPath(start ? QStringLiteral("M44 38 L28 50 L44 62")
                                                : QStringLiteral("M56 38 L72 50 L56 62")));
        } else if (kind == QLatin1String("circle")) {
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawEllipse(QPointF(start ? 20 : 80, 50), 9, 9);
        }
    };
    head(pv.startHead, true);
    head(pv.endHead, false);
}

}  // namespace

// Other reasons, such as a mouse press or the window becoming active again, count as not from the
// keyboard, so the ring stays hidden after them.
bool isKeyboardFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// The caller owns the result until it hands it on; QDrag::setMimeData takes it over in the drag
// source.
QMimeData* libraryItemMimeData(const QString& itemId) {
    auto* data = new QMimeData;
    data->setData(libraryItemDragType, itemId.toUtf8());
    return data;
}

namespace {
// One runner shared by all drag sources. It starts empty, and an empty one means QDrag::exec, so
// setting an empty runner brings the default back.
LibraryDragSource::DragRunner& dragRunner() {
    static LibraryDragSource::DragRunner runner;
    return runner;
}
}  // namespace

void LibraryDragSource::setDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

LibraryDragSource::LibraryDragSource(QWidget* widget, QString itemId)
    : QObject(widget), widget_(widget), itemId_(std::move(itemId)) {
    // The source is a child of the widget it watches and goes with it, so tiles create one without
    // keeping a pointer.
    widget->installEventFilter(this);
}

// Returns false for presses, releases and short moves, so the button still handles them and plain
// clicks work. Only the move that starts a drag is kept from it.
bool LibraryDragSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            pressAt_ = e->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
    } else if (event->type() == QEvent::MouseMove && pressed_) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Horizontal and vertical travel are added: with a start distance of 10, a move of 6
        // across and 4 down is enough.
        if ((e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag runs, because the release that ends a drag may not reach
            // this filter and the next move would otherwise start another one.
            pressed_ = false;
            // The button sees a release outside itself, so no click follows.
            if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) button->setDown(false);
            auto* drag = new QDrag(widget_);
            drag->setMimeData(libraryItemMimeData(itemId_));
            // Grabbed after the button is let up, so the drag picture does not show the pressed
            // colour. The hot spot is the press point, which keeps the picture under the pointer
            // where it was gripped.
            QPixmap image = widget_->grab();
            drag->setPixmap(image);
            drag->setHotSpot(pressAt_);
            if (dragRunner()) dragRunner()(*drag, Qt::CopyAction);
            else drag->exec(Qt::CopyAction, Qt::CopyAction);
            // A button that received this move with the pointer still inside it could go down
            // again and click on release.
            return true;
        }
    }
    return false;
}

QPainterPath libraryPainterPath(const QString& pathData) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    std::vector<model::PathCommand> commands;
    try {
        commands = model::parsePathData(pathData);
    } catch (const model::PathDataError&) {
        // Catalogue paths are checked by the tests; a broken one draws nothing.
        return path;
    }
    // Relies on the parser giving each command its full set of numbers: two for M and L, four for
    // Q, six for C. Coordinates are taken as absolute, and other commands are skipped.
    for (const model::PathCommand& c : commands) {
        const auto& v = c.values;
        switch (c.command) {
        case 'M': path.moveTo(v[0], v[1]); break;
        case 'L': path.lineTo(v[0], v[1]); break;
        case 'C': path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case 'Q': path.quadTo(v[0], v[1], v[2], v[3]); break;
        case 'Z': path.closeSubpath(); break;
        default: break;
        }
    }
    return path;
}

void paintLibraryPreview(QPainter& p, const LibraryItem& item, const QRectF& box, const QColor& ink) {
    // Every way out of this function needs its own restore, the early returns included, because
    // the branches change the font, pen and transform of a painter the caller goes on using.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!item.preview) {
        QFont f = p.font();
        // Half the box height but at least 10 pixels: a box 30 high gives a 15 pixel letter.
        f.setPixelSize(int(std::max(10.0, box.height() * 0.5)));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(box, Qt::AlignCenter, item.label.left(1));
        p.restore();
        return;
    }
    const LibraryPreview& pv = *item.preview;
    if (pv.kind == QLatin1String("image")) {
        // The ground fills the whole box, so it shows beside a picture of other proportions and
        // through its transparent parts. It stays alone when the picture cannot be loaded.
        p.fillRect(box, QColor(pv.background.value_or(QStringLiteral("#ffffff"))));
        const QPixmap& pic = picture(item.id);
        if (!pic.isNull()) {
            // Fits the picture inside the box without cropping: 400 x 200 in a 100 x 100 box
            // becomes 100 x 50, centred.
            const QSizeF size = QSizeF(pic.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawPixmap(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), pic,
                         QRectF(pic.rect()));
        }
        p.restore();
        return;
    }
    if (pv.kind == QLatin1String("path") && pv.stroke) {
        // A view of 116 around a path of at most 100 leaves at least 8 units on each side, so the
        // stroke's outer half and round caps are not cut at the edge.
        mapView(p, box, 116);
        // The aspect here is height over width: 2 gives a 50 x 100 path and 0.5 gives 100 x 50.
        // Zero or less counts as square.
        const double aspect = pv.pathAspect > 0 ? pv.pathAspect : 1;
        const double w = aspect > 1 ? 100 / aspect : 100;
        const double h = aspect > 1 ? 100 : 100 * aspect;
        p.translate((116 - w) / 2, (116 - h) / 2);
        const QPainterPath path = libraryPainterPath(pv.path);
        // The path's points are stretched rather than the painter, since unequal painter scaling
        // would also make the 3.5 wide line thicker in one direction than in the other.
        QTransform stretch;
        stretch.scale(w / 100, h / 100);
        p.setPen(QPen(ink, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(stretch.map(path));
        p.restore();
        return;
    }
    // The remaining kinds are drawn in a 100-unit view with fill and no outline; paintLinePreview
    // sets its own pens. An unknown kind leaves the box untouched.
    mapView(p, box, 100);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (pv.kind == QLatin1String("rect")) {
        const double r = item.id == QLatin1String("shape.rounded-square") ? 22 : 3;
        p.drawRoundedRect(QRectF(12, 12, 76, 76), r, r);
    } else if (pv.kind == QLatin1String("ellipse")) {
        p.drawEllipse(QPointF(50, 50), 38, 38);
    } else if (pv.kind == QLatin1String("polygon")) {
        p.drawPolygon(radial(pv.sides > 2 ? pv.sides : 6, 43, 0));
    } else if (pv.kind == QLatin1String("star")) {
        // Fewer than two points falls back to five. An inner ratio of 0.4 puts the inner corners
        // at 17.2, and a ratio of 0 draws a plain polygon instead of a star.
        p.drawPolygon(radial(pv.points > 1 ? pv.points : 5, 43, 43 * pv.innerRatio));
    } else if (pv.kind == QLatin1String("path")) {
        p.drawPath(libraryPainterPath(pv.path));
    } else if (pv.kind == QLatin1String("line")) {
        paintLinePreview(p, pv, ink);
    }
    p.restore();
}

// ---------------------------------------------------------------- tile

LibraryTile::LibraryTile(const LibraryItem& item, LibraryItemAction action, QWidget* parent)
    : TileButton(parent), item_(item) {
    setSlot(this, "library-tile");
    const QString name = QStringLiteral("Add ") + item.label;
    setAccessibleName(name);
    setText(item.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    tooltip_ = new Tooltip(this, name.toLower());
    new LibraryDragSource(this, item.id);
    // The tile holds its own copies of the item and the action, so a click does not depend on the
    // caller's objects staying alive. An empty action makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this, action] {
        if (action) action(item_.id);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

LibraryTile::~LibraryTile() = default;

void LibraryTile::setPreviewPainter(PreviewPainter painter) {
    // An empty painter brings back the item's own preview, as paintEvent tests for one at each
    // paint.
    previewPainter_ = std::move(painter);
    update();
}

void LibraryTile::setCompact(bool compact) {
    compact_ = compact;
    // A compact tile has one fixed height and stops offering height for width, so the layout has
    // to be told to ask again.
    setSizePolicy(QSizePolicy::Expanding, compact ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
}

double LibraryTile::previewRatio() const {
    return item_.preview && item_.preview->kind == QLatin1String("image") && item_.preview->aspect == QLatin1String("wide")
               ? 0.5
               : 1;
}

int LibraryTile::heightForWidth(int width) const {
    if (compact_) return kCompactHeight;
    // A square preview at width 88 gives 76 + 12 + 18 = 106, and a wide one 38 + 12 + 18 = 68.
    // paintEvent places the preview and label by the same constants, so change both together.
    return int(std::round((width - 2 * kPad) * previewRatio())) + 2 * kPad + kLabelHeight;
}

// ---------------------------------------------------------------- TileButton

void TileButton::paintFrame(QPainter& p) const {
    const ThemeVariables& t = currentTheme();
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so that a one-pixel line falls on whole pixels and is not cut
    // off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(hasFocus() && keyboardFocus_ ? QPen(t.ring, 1.5) : QPen(t.border, 1));
    p.setBrush(isDown() ? t.secondary : tileColor(hovered_));
    p.drawRoundedRect(r, t.radius + 2, t.radius + 2);
}

void TileButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TileButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TileButton::focusInEvent(QFocusEvent* event) {
    // Remembers only how focus came. paintFrame asks hasFocus() as well, so the flag need not be
    // cleared when focus leaves.
    keyboardFocus_ = isKeyboardFocus(event->reason());
    QAbstractButton::focusInEvent(event);
}

QSize LibraryTile::sizeHint() const {
    if (compact_) return {80, kCompactHeight};
    return {88, heightForWidth(88)};
}

QSize LibraryTile::minimumSizeHint() const {
    return compact_ ? QSize(56, kCompactHeight) : QSize(56, heightForWidth(56));
}

void LibraryTile::paintEvent(QPaintEvent*) {
    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    paintFrame(p);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    QRectF preview, label;
    if (compact_) {
        // The glyph covers y 8 to 24 and the label 26 to 44, which fits the compact height of 50.
        preview = QRectF(width() / 2.0 - 8, 8, 16, 16);
        label = QRectF(2, preview.bottom() + 2, width() - 4, kLabelHeight);
        // A narrow panel takes the label down a size or two before cutting it.
        while (f.pixelSize() > 9 && p.fontMetrics().horizontalAdvance(item_.label) > label.width()) {
            f.setPixelSize(f.pixelSize() - 1);
            p.setFont(f);
        }
    } else {
        const double w = width() - 2 * kPad;
        preview = QRectF(kPad, kPad, w, std::round(w * previewRatio()));
        // The label keeps to the bottom when a row makes the tile taller.
        label = QRectF(kPad, height() - kLabelHeight - kPad / 2.0, w, kLabelHeight);
    }
    const bool picture = item_.preview && item_.preview->kind == QLatin1String("image");
    if (picture) {
        // Rounds the picture's corners to match the frame. The clip must be lifted before the
        // label is drawn, because the label lies outside the preview and would vanish.
        QPainterPath clip;
        clip.addRoundedRect(preview, t.radius, t.radius);
        p.save();
        p.setClipPath(clip);
    }
    if (previewPainter_) {
        // Whatever font or pen the preview takes, the label keeps its own.
        p.save();
        previewPainter_(p, preview, t.foreground);
        p.restore();
    } else paintLibraryPreview(p, item_, picture || compact_ ? preview : preview.adjusted(4, 4, -4, -4), t.foreground);
    if (picture) p.restore();
    p.setPen(compact_ ? t.foreground : t.mutedForeground);
    // Measured with the painter's current font, so the text is cut to fit the size actually chosen
    // above.
    p.drawText(label, Qt::AlignCenter, p.fontMetrics().elidedText(item_.label, Qt::ElideRight, int(label.width())));
}

// ---------------------------------------------------------------- icon tile

IconItemTile::IconItemTile(const QString& iconName, const QString& style, LibraryItemAction action, bool withLabel,
                           bool lowerCaseName, QWidget* parent)
    : TileButton(parent), name_(iconName), style_(style), itemId_(iconItemId(iconName, style)),
      label_(engine::iconDisplayName(iconName)), withLabel_(withLabel) {
    setSlot(this, "library-icon-tile");
    const QString name = QStringLiteral("Add ") + (lowerCaseName ? label_.toLower() : label_) + QStringLiteral(" icon");
    setAccessibleName(name);
    setText(label_);
    new Tooltip(this, name.toLower());
    new LibraryDragSource(this, itemId_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this, action] {
        if (action) action(itemId_);
    });
    setSizePolicy(QSizePolicy::Expanding, withLabel ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    // The loaded sets may be announced at a time when the tile is gone, so the listener checks a
    // guarded pointer. Its update leads to a paint that tries the icon again.
    QPointer<IconItemTile> self(this);
    removeListener_ = engine::onIconSetsLoaded([self] {
        if (self) self->update();
    });
}

IconItemTile::~IconItemTile() {
    // Ends the registration with the tile, so listeners do not pile up as tiles come and go.
    if (removeListener_) removeListener_();
}

QSize IconItemTile::sizeHint() const { return withLabel_ ? QSize(64, 64) : QSize(36, 36); }

void IconItemTile::paintEvent(QPaintEvent*) {
    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    paintFrame(p);
    // Taken from the shorter side: a labelled 64 x 64 tile gets an icon of about 26.9 and a plain
    // 36 x 36 one about 20.2. The label needs the rest of the height.
    const double side = withLabel_ ? std::min(width(), height()) * 0.42 : std::min(width(), height()) * 0.56;
    const QRectF iconBox(width() / 2.0 - side / 2, withLabel_ ? 8 : height() / 2.0 - side / 2, side, side);
    // Never starts a load: the panel loads the set when it needs it. The
    // picture is drawn once per colour and size.
    const qreal ratio = devicePixelRatioF();
    // The width counts device pixels, so moving to a screen of another density renders the icon
    // again, as a new theme colour does.
    const QString key = t.foreground.name() + u'|' + QString::number(iconBox.width() * ratio);
    if (key != pictureKey_ || picture_.isNull()) {
        // Dropped first, so that a picture in the old colour is not shown when no markup comes
        // back. The key is stored only on success, and a null picture makes each later paint try
        // again.
        picture_ = QPixmap();
        if (auto markup = engine::iconSvgMarkup(name_, t.foreground.name(), 2, style_)) {
            // Rounded up so the icon is not cut: 20.16 at a ratio of 1.5 is 30.24, giving 31
            // pixels. At least one pixel keeps the pixmap paintable.
            const int px = std::max(1, int(std::ceil(iconBox.width() * ratio)));
            QPixmap pm(px, px);
            pm.fill(Qt::transparent);
            QPainter pp(&pm);
            pp.setRenderHint(QPainter::Antialiasing);
            QSvgRenderer(markup->toUtf8()).render(&pp, QRectF(0, 0, px, px));
            // The painter has to let go of the pixmap before it is changed and shared. The ratio
            // is set afterwards because the rendering above counts in device pixels.
            pp.end();
            pm.setDevicePixelRatio(ratio);
            picture_ = pm;
            pictureKey_ = key;
        }
    }
    if (!picture_.isNull()) {
        p.drawPixmap(iconBox.topLeft(), picture_);
    } else {
        // While the set loads: the name's first letter.
        QFont f = font();
        f.setPixelSize(std::max(9, int(side * 0.6)));
        p.setFont(f);
        p.setPen(t.mutedForeground);
        p.drawText(iconBox, Qt::AlignCenter, label_.left(1));
    }
    if (withLabel_) {
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(t.mutedForeground);
        const QRectF label(2, iconBox.bottom() + 2, width() - 4, height() - iconBox.bottom() - 4);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(label_, Qt::ElideRight, int(label.width())));
    }
}

// ---------------------------------------------------------------- grids and sections

LibraryTileGrid::LibraryTileGrid(const std::vector<const LibraryItem*>& items, LibraryItemAction action, int columns,
                                 QWidget* parent)
    : QWidget(parent), columns_(columns > 0 ? columns : libraryGridColumns(items)) {
    setSlot(this, "library-grid");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    int i = 0;
    for (const LibraryItem* item : items) {
        // Fills row by row: with three columns, item 4 counted from 0 lands in row 1, column 1.
        // The layout makes each tile a child of the grid, which tiles() relies on.
        grid->addWidget(new LibraryTile(*item, action), i / columns_, i % columns_);
        ++i;
    }
}

QList<LibraryTile*> LibraryTileGrid::tiles() const {
    return findChildren<LibraryTile*>(QString(), Qt::FindDirectChildrenOnly);
}

QLabel* librarySectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setSlot(label, "library-section-title");
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QLabel* libraryNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    QPalette pal = label->palette();
    // The colour is copied into the palette when the note is made, whereas tiles look the theme up
    // as they paint.
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    label->setPalette(pal);
    return label;
}

LibraryGroupedGrid::LibraryGroupedGrid(const std::vector<const LibraryItem*>& items, const QStringList& order,
                                       LibraryItemAction action, int columns, QWidget* parent)
    : QWidget(parent) {
    setSlot(this, "library-grouped-grid");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const LibraryGroup& group : groupLibraryItems(items, order)) {
        titles_ << group.title;
        // With columns left at 0 each grid chooses for itself, so a group of wide pictures can
        // have two columns above a group with three.
        column->addWidget(new LibrarySection(group.title, new LibraryTileGrid(group.items, action, columns)));
    }
}

LibrarySection::LibrarySection(const QString& title, QWidget* content, std::function<void()> seeAll, QWidget* parent)
    : QWidget(parent), title_(title), content_(content) {
    setSlot(this, "library-section");
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(librarySectionHeading(title));
    head->addStretch(1);
    // Without an action there is no link, and seeAllButton() returns null, so callers must check
    // it.
    if (seeAll) {
        auto* link = new Button(QStringLiteral("See all \u2192"));
        link->setVariant(ButtonVariant::Link);
        link->setSize(ButtonSize::Xs);
        link->setAccessibleName(QStringLiteral("See all"));
        connect(link, &QAbstractButton::clicked, this, [seeAll] { seeAll(); });
        head->addWidget(link);
        seeAll_ = link;
    }
    column->addLayout(head);
    // The layout makes the content a child of this section, which then deletes it. Null content
    // leaves just the heading row.
    if (content) column->addWidget(content);
}

}  // namespace tovasco::ui
