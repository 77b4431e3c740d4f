/*
 * Shows the project's fonts, images, videos and sounds under an import button and lets them be
 * added, dragged, listened to and deleted. Picked or dropped files are read and decoded on a
 * worker thread into a separate store, whose assets then join the project's store on the window's
 * thread. Each change of that store replaces the lists as a whole, so tiles and rows keep asset
 * ids and look the asset up again when clicked. Playback goes through one shared audition object,
 * whose own signal refreshes the play buttons in place.
 */
#include "features/timeline/media_panel.h"

#include "document/audio_clips_store.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/timeline/media_panel_audition.h"
#include "features/timeline/waveform.h"
#include "files/editor_context.h"
#include "media/canvas_placement.h"
#include "media/media_files.h"
#include "media/media_import.h"
#include "shell/primitives/button.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "shell/toasts.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tovasco::ui {

using engine::MediaFile;

namespace {

// The switch in paintMediaGlyph has no default, so a value without a case there paints nothing.
enum class MediaGlyph { Trash, Play, Stop, Plus, Background };

// Coordinates are offsets from the centre m and stay within a box of 16 units. The painter's state
// is saved and restored, so the caller's pen, brush and hints survive.
void paintMediaGlyph(QPainter& p, MediaGlyph glyph, const QPointF& m, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
        case MediaGlyph::Trash: {
            p.drawLine(QPointF(m.x() - 5, m.y() - 3.5), QPointF(m.x() + 5, m.y() - 3.5));
            p.drawLine(QPointF(m.x() - 1.5, m.y() - 5.5), QPointF(m.x() + 1.5, m.y() - 5.5));
            // The outline stays open at the top, where the lid line drawn before already closes
            // the shape.
            QPainterPath body;
            body.moveTo(m.x() - 3.8, m.y() - 3.5);
            body.lineTo(m.x() - 3.2, m.y() + 5);
            body.lineTo(m.x() + 3.2, m.y() + 5);
            body.lineTo(m.x() + 3.8, m.y() - 3.5);
            p.drawPath(body);
            break;
        }
        case MediaGlyph::Play: {
            QPainterPath tri;
            tri.moveTo(m.x() - 2.5, m.y() - 4.5);
            tri.lineTo(m.x() + 4.5, m.y());
            tri.lineTo(m.x() - 2.5, m.y() + 4.5);
            tri.closeSubpath();
            // Play and stop are filled as well as stroked; the other glyphs rely on the painter
            // having no brush set.
            p.setBrush(c);
            p.drawPath(tri);
            break;
        }
        case MediaGlyph::Stop:
            p.setBrush(c);
            p.drawRoundedRect(QRectF(m.x() - 3.5, m.y() - 3.5, 7, 7), 1, 1);
            break;
        case MediaGlyph::Plus:
            p.drawLine(QPointF(m.x() - 5, m.y()), QPointF(m.x() + 5, m.y()));
            p.drawLine(QPointF(m.x(), m.y() - 5), QPointF(m.x(), m.y() + 5));
            break;
        case MediaGlyph::Background:
            p.drawRoundedRect(QRectF(m.x() - 6, m.y() - 5, 12, 10), 1.5, 1.5);
            p.drawLine(QPointF(m.x() - 6, m.y() + 2), QPointF(m.x() - 2, m.y() - 1.5));
            p.drawLine(QPointF(m.x() - 2, m.y() - 1.5), QPointF(m.x() + 2, m.y() + 2.5));
            p.drawLine(QPointF(m.x() + 1, m.y() + 1.5), QPointF(m.x() + 3.5, m.y() - 0.5));
            p.drawLine(QPointF(m.x() + 3.5, m.y() - 0.5), QPointF(m.x() + 6, m.y() + 2));
            break;
    }
    p.restore();
}

// The glyph as an icon of `size` px, drawn at twice the pixels for sharp screens.
QIcon mediaGlyphIcon(MediaGlyph glyph, const QColor& colour, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The glyphs are made for 16 units around the origin. At size 20 the origin moves to (10, 10)
    // and the scale is 1.25, while the pixel ratio of 2 spreads the result over 40 × 40 real
    // pixels.
    p.translate(size / 2.0, size / 2.0);
    p.scale(size / 16.0, size / 16.0);
    paintMediaGlyph(p, glyph, QPointF(0, 0), colour);
    // Painting has to end before the pixmap is handed on to the icon.
    p.end();
    return QIcon(pixmap);
}

// A small square button that draws its own line icon in the button's text colour.
class GlyphButton final : public Button {
public:
    // The base button gets an empty text, so the accessible name is the only wording a screen
    // reader has for it.
    GlyphButton(MediaGlyph glyph, const QString& name, const QString& tip, ButtonVariant variant = ButtonVariant::Ghost)
        : Button(QString(), variant, ButtonSize::IconSm), glyph_(glyph) {
        setAccessibleName(name);
        new Tooltip(this, tip);
    }
    void setGlyph(MediaGlyph glyph) {
        glyph_ = glyph;
        update();
    }

protected:
    // The base class paints first, so that its background lies under the glyph; the glyph then
    // takes the same opacity and text colour and so follows the button's state.
    void paintEvent(QPaintEvent* event) override {
        Button::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(paintOpacity());
        const QColor c = foregroundColor();
        // The glyph sinks by one pixel while the button is held down.
        const QRectF r = QRectF(rect()).adjusted(0, isDown() ? 1 : 0, 0, isDown() ? 1 : 0);
        paintMediaGlyph(p, glyph_, r.center(), c);
    }

private:
    MediaGlyph glyph_;
};

// The colour is copied from the theme at the time of the call, so a label does not follow a later
// theme change by itself. The lists get new colours by being rebuilt in changeEvent.
QLabel* mutedLabel(const QString& text, int pixelSize = 12) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    label->setPalette(pal);
    return label;
}

QLabel* sectionHeading(const QString& text) {
    auto* label = mutedLabel(text, 11);
    // Starts from the label's own font, which keeps the 11 px set by mutedLabel.
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(f);
    return label;
}

// Callers cast the layout of the returned widget to QVBoxLayout, so it has to stay one. The widget
// has no parent until the caller puts it into a layout.
QWidget* section(const QString& name) {
    auto* w = new QWidget;
    w->setAccessibleName(name);
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    return w;
}

// Starts dragging an asset once the pointer has moved far enough from where it was pressed.
class DragStarter {
public:
    void press(QMouseEvent* e) {
        // Other buttons leave no press point, so they can't start a drag.
        if (e->button() == Qt::LeftButton) pressAt_ = e->position().toPoint();
    }
    // True when a drag ran (the press is then used up).
    bool move(QWidget* source, QMouseEvent* e, MediaAssetKind kind, const QString& assetId, const QPixmap& picture) {
        // A move counts only while the left button is still down after a recorded press.
        if (!pressAt_ || !(e->buttons() & Qt::LeftButton)) return false;
        // The distance is the sum of both directions: with a start distance of 10, moving 6 px
        // across and 5 px down gives 11 and starts the drag.
        if ((e->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
        // Cleared before exec, because the widget that holds this object may be deleted while the
        // drag runs. For the same reason no member is touched after exec.
        pressAt_.reset();
        auto* drag = new QDrag(source);
        // QDrag takes ownership of the data, hence the release.
        drag->setMimeData(mediaAssetMimeData(kind, assetId).release());
        if (!picture.isNull()) drag->setPixmap(picture);
        // Blocks until the drop or its cancelling. Only copying is offered, since the asset stays
        // in the panel.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        return true;
    }
    void release() { pressAt_.reset(); }

private:
    std::optional<QPoint> pressAt_;
};

// A square tile that adds its picture or video when clicked and can be
// dragged onto the canvas; its extra buttons show on hover or focus.
class AssetTile final : public QPushButton {
public:
    // An empty length means no badge, which is how image tiles are made. The picture is expected
    // to be the small thumbnail, as it is scaled again at each paint.
    AssetTile(MediaAssetKind kind, QString assetId, QImage picture, QString length)
        : kind_(kind), assetId_(std::move(assetId)), picture_(std::move(picture)), length_(std::move(length)) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The overlay is a plain child outside any layout of the tile; resizeEvent keeps it in the
        // top right corner.
        overlay_ = new QWidget(this);
        auto* row = new QHBoxLayout(overlay_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        overlay_->hide();
    }
    // Buttons are added before the grid gives the tile its size, as buildImages and buildVideos
    // do, because the right-aligned position is worked out only in resizeEvent.
    void addOverlayButton(Button* button) {
        button->setParent(overlay_);
        static_cast<QHBoxLayout*>(overlay_->layout())->addWidget(button);
        // Lets the tile hear when focus enters or leaves the button; otherwise the overlay would
        // not follow keyboard focus among its buttons.
        button->installEventFilter(this);
        overlay_->adjustSize();
    }
    QWidget* overlay() const { return overlay_; }
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QPushButton::resizeEvent(e);
        overlay_->adjustSize();
        // Four pixels from the top and right edges: a 60 px overlay in a 120 px tile starts at x =
        // 56.
        overlay_->move(width() - overlay_->width() - 4, 4);
    }
    void enterEvent(QEnterEvent* e) override {
        QPushButton::enterEvent(e);
        hovered_ = true;
        syncOverlay();
    }
    void leaveEvent(QEvent* e) override {
        QPushButton::leaveEvent(e);
        hovered_ = false;
        syncOverlay();
    }
    void focusInEvent(QFocusEvent* e) override {
        QPushButton::focusInEvent(e);
        syncOverlay();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPushButton::focusOutEvent(e);
        // Focus may be on its way to one of the tile's own buttons.
        QMetaObject::invokeMethod(this, [this] { syncOverlay(); }, Qt::QueuedConnection);
    }
    // Only listens and passes the event on. The check is queued because, when one button loses
    // focus, the next one may not have it yet, and checking at once would hide the overlay in
    // between.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            QMetaObject::invokeMethod(this, [this] { syncOverlay(); }, Qt::QueuedConnection);
        return QPushButton::eventFilter(watched, e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // The press goes both to the drag and to the button: if the pointer stays within the start
        // distance, the release is still an ordinary click.
        drag_.press(e);
        QPushButton::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPixmap preview = QPixmap::fromImage(picture_.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The drag runs its own event loop, in which the panel may rebuild
        // and delete this tile.
        const QPointer<QWidget> alive(this);
        if (drag_.move(this, e, kind_, assetId_, preview)) {
            // The release ended the drag and never reached the button, which would otherwise go on
            // looking pressed. A tile deleted during the drag must not be touched, hence the
            // check.
            if (alive) setDown(false);
            return;
        }
        QPushButton::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        drag_.release();
        QPushButton::mouseReleaseEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        clip.addRoundedRect(box, t.radius, t.radius);
        p.setClipPath(clip);
        if (kind_ == MediaAssetKind::Image) {
            // A checkerboard shows through transparent pictures.
            const int cell = 8;
            // QColor::darker lightens for factors below 100, so the second square is lighter than
            // the first in the dark theme and slightly darker in the others.
            const QColor a = t.muted, b = t.muted.darker(t.name == "dark" ? 80 : 108);
            // The parity of the cell picks the colour: (0, 0) gives 0, (8, 0) gives 1 and (8, 8)
            // gives 2, so neighbours differ and diagonals match. The clip path cuts the squares at
            // the rounded corners.
            for (int y = 0; y < height(); y += cell)
                for (int x = 0; x < width(); x += cell) p.fillRect(x, y, cell, cell, ((x + y) / cell) % 2 ? b : a);
        } else {
            p.fillRect(rect(), QColor(0, 0, 0));
        }
        if (!picture_.isNull()) {
            // Shown whole, centred in the square.
            const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(box.size()) - QSizeF(8, 8), Qt::KeepAspectRatio);
            const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
            // A video's picture fills the tile and loses its edges; an image keeps all of its
            // area, with at least 4 px around it.
            if (kind_ == MediaAssetKind::Video)
                p.drawImage(box, picture_, coverSource(picture_.size(), box.size()));
            else
                p.drawImage(target, picture_);
        }
        if (!length_.isEmpty()) {
            QFont f = font();
            f.setPixelSize(11);
            f.setWeight(QFont::Medium);
            p.setFont(f);
            // Only the width and height of this box are used; the text gets 5 px of padding at the
            // sides and 2 px above and below.
            const QRectF textBox = QFontMetricsF(f).boundingRect(length_).adjusted(-5, -2, 5, 2);
            // Anchored 6 px from the left and bottom edges, so longer texts grow to the right.
            const QRectF badge(box.left() + 6, box.bottom() - 6 - textBox.height(), textBox.width(), textBox.height());
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 160));
            p.drawRoundedRect(badge, 4, 4);
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, length_);
        }
        // The border is drawn without the clip, which runs along the middle of its line and would
        // cut off the outer half.
        p.setClipping(false);
        const bool active = hasFocus() || hovered_;
        p.setPen(QPen(active ? t.ring : t.border, active ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, t.radius, t.radius);
    }

private:
    // Finds the centred part of the picture that fills the box without distortion. For 320 × 180
    // in a box of 119 × 119 the larger scale, 119 / 180, wins; 180 × 180 of the picture is seen,
    // starting at (70, 0). The picture must not be empty, which the caller checks before drawing.
    static QRectF coverSource(const QSize& picture, const QSizeF& box) {
        const double scale = std::max(box.width() / picture.width(), box.height() / picture.height());
        const QSizeF seen(box.width() / scale, box.height() / scale);
        return {QPointF((picture.width() - seen.width()) / 2, (picture.height() - seen.height()) / 2), seen};
    }
    // The overlay stays while the pointer is over the tile or while the tile or one of its buttons
    // has focus, so its buttons can be used from the keyboard as well.
    void syncOverlay() {
        bool focused = hasFocus();
        for (QWidget* child : overlay_->findChildren<QWidget*>()) focused = focused || child->hasFocus();
        overlay_->setVisible(hovered_ || focused);
        update();
    }

    MediaAssetKind kind_;
    QString assetId_;
    QImage picture_;
    QString length_;
    QWidget* overlay_;
    bool hovered_ = false;
    DragStarter drag_;
};

// Two columns of square tiles, as wide as the panel allows.
class TileGrid final : public QWidget {
public:
    static constexpr int gap = 8;
    explicit TileGrid(const QString& name) {
        setAccessibleName(name);
        // The height is fixed by the number of rows and the width, so spare room in the panel
        // doesn't stretch the tiles.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The order of adding is the order shown: the first tile goes left, the second right, the
    // third starts the next row.
    void addTile(QWidget* tile) {
        tile->setParent(this);
        tiles_.push_back(tile);
        place();
    }
    bool hasHeightForWidth() const override { return true; }
    // An odd last tile takes a row of its own. Three tiles at width 240 have sides of (240 - 8) /
    // 2 = 116 and need 2 rows, 2 × 116 + 8 = 240 px; no tiles need 0.
    int heightForWidth(int w) const override {
        const int rows = static_cast<int>((tiles_.size() + 1) / 2);
        return rows == 0 ? 0 : rows * side(w) + (rows - 1) * gap;
    }
    // Before the first layout the grid has no useful width, so 240 stands in for it.
    QSize sizeHint() const override { return {240, heightForWidth(width() > 1 ? width() : 240)}; }
    QSize minimumSizeHint() const override { return {80, 0}; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }

private:
    // Never below 1, so a very narrow panel gives no negative sizes.
    static int side(int w) { return std::max(1, (w - gap) / 2); }
    void place() {
        const int d = side(width());
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const int row = static_cast<int>(i / 2), column = static_cast<int>(i % 2);
            tiles_[i]->setGeometry(column * (d + gap), row * (d + gap), d, d);
        }
        const int h = heightForWidth(width());
        // Asking for a new layout can resize the grid, which runs place again. Doing so only when
        // the height has changed lets this settle.
        if (h != placedHeight_) {
            placedHeight_ = h;
            updateGeometry();
        }
    }
    std::vector<QWidget*> tiles_;
    int placedHeight_ = -1;
};

// One sound of the list: listen, its name and length with its waveform, add
// it to the timeline; the row can be dragged onto an audio lane.
class SoundRow final : public QFrame {
public:
    SoundRow(QString assetId, QString name) : assetId_(std::move(assetId)), name_(std::move(name)) {
        setAccessibleName(name_);
        setCursor(Qt::OpenHandCursor);
    }
    // The delete button starts hidden and shows on hover or focus. A hidden widget takes no room
    // in the layout, so the name and waveform are wider until then.
    void setDeleteButton(QWidget* button) {
        delete_ = button;
        delete_->installEventFilter(this);
        delete_->setVisible(false);
    }
    // The row's other buttons are watched too: focus on one of them brings up the delete button,
    // which the Tab key could not reach while hidden.
    void watchFocus(QWidget* w) { w->installEventFilter(this); }

protected:
    void enterEvent(QEnterEvent* e) override {
        QFrame::enterEvent(e);
        hovered_ = true;
        sync();
    }
    void leaveEvent(QEvent* e) override {
        QFrame::leaveEvent(e);
        hovered_ = false;
        sync();
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
        return QFrame::eventFilter(watched, e);
    }
    void mousePressEvent(QMouseEvent* e) override { drag_.press(e); }
    // A picture of the row itself is dragged along. Nothing may follow the call to move, because
    // the row may be deleted while the drag runs.
    void mouseMoveEvent(QMouseEvent* e) override { drag_.move(this, e, MediaAssetKind::Sound, assetId_, grab()); }
    void mouseReleaseEvent(QMouseEvent*) override { drag_.release(); }
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.border, 1));
        p.setBrush(hovered_ ? t.accent : Qt::transparent);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radius, t.radius);
    }

private:
    void sync() {
        // Hover events can come before a delete button is set, or after it is gone.
        if (!delete_) return;
        bool focused = false;
        for (QWidget* child : findChildren<QWidget*>()) focused = focused || child->hasFocus();
        delete_->setVisible(hovered_ || focused);
        update();
    }

    QString assetId_;
    QString name_;
    QPointer<QWidget> delete_;
    bool hovered_ = false;
    DragStarter drag_;
};

// A font icon: the letters "Aa" in a small muted box.
class FontMark final : public QWidget {
public:
    FontMark() { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.muted);
        p.drawRoundedRect(QRectF(rect()), t.radius, t.radius);
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(t.mutedForeground);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Aa"));
    }
};

// The highlight over the whole panel while files are dragged over it.
class DropHighlight final : public QWidget {
public:
    explicit DropHighlight(QWidget* parent) : QWidget(parent) {
        // The highlight lies over the whole panel, so without this it would take the clicks meant
        // for the buttons below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QStringLiteral("Drop files to import"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor wash = t.primary;
        wash.setAlphaF(0.08f);
        p.setBrush(wash);
        p.setPen(QPen(t.primary, 2, Qt::DashLine));
        // Drawn 3 px inside the edge, so the 2 px dashes are not cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), t.radius + 2, t.radius + 2);
    }
};

QString tileTitle(const QString& name, int width, int height) {
    return name + QStringLiteral(" · ") + QString::number(width) + QStringLiteral(" × ") + QString::number(height);
}

// Runs on the worker thread during an import, so it must not touch widgets. There is one entry for
// each path, in the same order; a file that can't be opened keeps empty bytes and is left for the
// import to judge.
std::vector<MediaFile> readFiles(const QStringList& paths) {
    std::vector<MediaFile> files;
    for (const QString& path : paths) {
        // The type is left to the file's extension, as for files dropped from the system.
        MediaFile file{QFileInfo(path).fileName(), QString(), {}, std::nullopt};
        QFile f(path);
        // Never more than the largest kind allows: a bigger file is refused
        // by the import without being read whole.
        if (f.open(QIODevice::ReadOnly)) file.bytes = f.read(engine::maxVideoBytes + 1);
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace

// The format name tells the receiver the kind of asset, and the data is only its id in UTF-8, so
// the receiver has to look the asset up. The caller owns the result.
std::unique_ptr<QMimeData> mediaAssetMimeData(MediaAssetKind kind, const QString& assetId) {
    auto data = std::make_unique<QMimeData>();
    const char* type = kind == MediaAssetKind::Video   ? engine::videoAssetDragType
                       : kind == MediaAssetKind::Sound ? engine::audioAssetDragType
                                                       : engine::imageAssetDragType;
    data->setData(QString::fromLatin1(type), assetId.toUtf8());
    return data;
}

// Null data or data without URLs gives an empty list, and URLs that are not local files are
// skipped.
QStringList droppedFilePaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

// ---------------------------------------------------------------- the panel

MediaPanel::MediaPanel(engine::EditorContext& context, ToastStore& toasts, QWidget* parent,
                       std::function<std::unique_ptr<engine::AudioBackend>()> audioOutput)
    : QWidget(parent), context_(context), assets_(context.assets()), toasts_(toasts),
      audition_(std::make_unique<MediaAudition>(context.assets(), std::move(audioOutput))) {
    setAccessibleName(QStringLiteral("Media"));
    setAcceptDrops(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PanelHeader(QStringLiteral("Media")));

    auto* scroll = new ScrollArea(this);
    auto* inner = new QWidget;
    scrollBox_ = new QVBoxLayout(inner);
    scrollBox_->setContentsMargins(12, 4, 12, 16);
    scrollBox_->setSpacing(16);

    auto* import = new QWidget;
    auto* importBox = new QVBoxLayout(import);
    importBox->setContentsMargins(0, 0, 0, 0);
    importBox->setSpacing(6);
    importButton_ = new Button(QStringLiteral("Import media"), ButtonVariant::Default);
    importButton_->setAccessibleName(QStringLiteral("Import media"));
    importButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new Tooltip(importButton_,
                QStringLiteral("Images up to 20 MB, video up to 100 MB and 10 minutes, sound up to 50 MB, and TTF, "
                               "OTF, WOFF or WOFF2 fonts up to 10 MB"));
    connect(importButton_, &QPushButton::clicked, this, [this] {
        // The picker is a replaceable function and may be empty, in which case the button does
        // nothing. A cancelled dialog gives no paths and starts no import.
        if (importing_ || !pickFiles) return;
        const QStringList paths = pickFiles();
        if (!paths.isEmpty()) importPaths(paths);
    });
    importBox->addWidget(importButton_);
    auto* hint = mutedLabel(QStringLiteral("Or drop images, video, audio or fonts here."));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    importBox->addWidget(hint);
    scrollBox_->addWidget(import);
    // The import box is at index 0 and this stretch follows it; rebuild puts the lists at index 1,
    // between the two, so they stay directly under the import box.
    scrollBox_->addStretch(1);
    scroll->setContent(inner);
    outer->addWidget(scroll, 1);

    // Only the accepted items that begin with a dot become patterns: ".png" turns into "*.png",
    // and the patterns are joined as in "Media (*.png *.ttf)".
    pickFiles = [this] {
        QString filter = QStringLiteral("Media (");
        QStringList patterns;
        for (const QString& item : QString::fromLatin1(engine::mediaAcceptTypes).split(u','))
            if (item.startsWith(u'.')) patterns << QStringLiteral("*") + item;
        filter += patterns.join(u' ') + QStringLiteral(")");
        return QFileDialog::getOpenFileNames(window(), QStringLiteral("Choose files to import"), QString(), filter);
    };

    // It belongs to no layout, so setDragHighlight and resizeEvent set its geometry by hand.
    highlight_ = new DropHighlight(this);

    subscriptions_.push_back(assets_.changed.connect([this] {
        // A sound that left the store (deleted, or another project opened) stops.
        if (const auto& playing = audition_->assetId(); playing && !assets_.getAudioAsset(*playing)) audition_->stop();
        // The lists are built anew rather than patched. Stopping the sound first means the new
        // play buttons are drawn for the state that holds afterwards.
        rebuild();
    }));
    // Playback changes only touch the existing play buttons, so the button just clicked is kept.
    subscriptions_.push_back(audition_->changed.connect([this] { refreshAuditionButtons(); }));
    // Fills the panel with what the store already holds, since the signal only tells of later
    // changes.
    rebuild();
}

MediaPanel::~MediaPanel() {
    // The subscriptions go first, so no signal can call into a panel that is already being taken
    // apart.
    subscriptions_.clear();
    // The question's parent is the window and not the panel, so it would outlive the panel if it
    // weren't deleted here.
    if (confirm_) confirm_->deleteLater();
}

// Switches the button's text and its enabled state together with the flag, so that they can't
// disagree.
void MediaPanel::setImporting(bool importing) {
    importing_ = importing;
    importButton_->setText(importing ? QStringLiteral("Importing…") : QStringLiteral("Import media"));
    importButton_->setEnabled(!importing);
}

// Returns at once: the files are read and decoded in the background, and importFinished tells when
// their assets are in the store and the errors are reported.
void MediaPanel::importPaths(const QStringList& paths) {
    setImporting(true);
    // Becomes null if the panel is deleted meanwhile. It is only passed through the worker and is
    // read on the window's thread alone.
    QPointer<MediaPanel> self(this);
    // Decoding happens in a store of its own; the assets join the project's
    // store on the window's thread.
    auto staging = std::make_shared<engine::AssetStore>();
    (void)QtConcurrent::run([self, paths, staging] {
        // On the worker thread, using only the copied paths and the separate store. Both store and
        // result are held by shared pointers, which keep them alive until the last step has run.
        auto result = std::make_shared<engine::MediaImportResult>(engine::importFiles(readFiles(paths), *staging));
        // The call is sent through the application object, because the panel may already be gone
        // and can't serve as the target.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, staging, result] {
                // With the panel gone the result is dropped, along with the separate store.
                if (!self) return;
                // Whatever was imported is taken over even when other files failed; the failures
                // follow as error messages.
                self->assets_.takeFrom(*staging);
                engine::reportImportErrors(*result, [&](const QString& title, const QString& description) {
                    self->toasts_.error(title, description);
                });
                self->setImporting(false);
                // Comes last, when the store is filled and the button works again, so a listener
                // may start the next import.
                Q_EMIT self->importFinished();
            },
            Qt::QueuedConnection);
    });
}

// Replaces the lists with new ones made from the store. Hover and focus state lives in the old
// widgets and is lost.
void MediaPanel::rebuild() {
    if (content_) {
        // Detached at once, deleted later: one of its buttons may be the one being clicked.
        scrollBox_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // The buttons in this list belong to the old content; buildSounds fills it again for the new
    // one.
    playButtons_.clear();
    // Thumbnails of assets that left the store are dropped.
    std::erase_if(thumbnails_, [this](const auto& entry) {
        return !assets_.getImageAsset(entry.first) && !assets_.getVideoAsset(entry.first);
    });
    content_ = buildContent();
    scrollBox_->insertWidget(1, content_);
    // New play buttons are built in their stopped look, so a sound playing through the rebuild
    // gets its stop button back here.
    refreshAuditionButtons();
}

// Larger pictures are fitted into 320 × 320, so 4000 × 3000 becomes 320 × 240, and smaller ones
// are kept as they are. The cache goes by id alone, so the picture of an id is taken not to change
// while the asset is in the store.
QImage MediaPanel::thumbnail(const QString& assetId, const QImage& picture) {
    // Scaled once per asset: the lists are rebuilt on every change of the store.
    if (auto it = thumbnails_.find(assetId); it != thumbnails_.end()) return it->second;
    constexpr int side = 320;
    QImage thumb = picture.width() > side || picture.height() > side
                       ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : picture;
    thumbnails_.emplace(assetId, thumb);
    return thumb;
}

// Returns a widget without a parent, which rebuild puts into the panel. Sections without assets
// are left out, and an empty store gives only the notice.
QWidget* MediaPanel::buildContent() {
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(20);
    if (assets_.empty()) {
        auto* empty = new EmptyState(mediaGlyphIcon(MediaGlyph::Background, currentTheme().mutedForeground, 20),
                                     QStringLiteral("No media yet"),
                                     QStringLiteral("Import photos, logos, video or sound. Click an image or video to "
                                                    "add it, or add sound to the timeline."));
        box->addWidget(empty);
        return content;
    }
    if (!assets_.fontAssets().empty()) box->addWidget(buildFonts());
    // The image section gets its heading only when sounds or videos are there too; fonts alone
    // don't count.
    if (!assets_.assets().empty())
        box->addWidget(buildImages(!assets_.audioAssets().empty() || !assets_.videoAssets().empty()));
    if (!assets_.videoAssets().empty()) box->addWidget(buildVideos());
    if (!assets_.audioAssets().empty()) box->addWidget(buildSounds());
    return content;
}

QWidget* MediaPanel::buildFonts() {
    QWidget* fonts = section(QStringLiteral("Imported fonts"));
    auto* box = static_cast<QVBoxLayout*>(fonts->layout());
    // Font rows are single lines, so they sit closer together than the 8 px that section sets.
    box->setSpacing(4);
    box->addWidget(sectionHeading(QStringLiteral("Fonts")));
    for (const engine::FontAssetPtr& font : assets_.fontAssets()) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new FontMark);
        auto* family = new QLabel(font->family);
        // The row shows the family, while the font's own name appears in the tooltip.
        family->setToolTip(font->name);
        line->addWidget(family, 1);
        auto* remove = new GlyphButton(MediaGlyph::Trash, QStringLiteral("Delete ") + font->family,
                                       QStringLiteral("Delete font"));
        // The click handler keeps the id and not the asset. If the font has left the store by
        // then, requestDelete finds nothing and returns.
        const QString id = font->id;
        connect(remove, &QPushButton::clicked, this, [this, id] { requestDelete(MediaAssetKind::Font, id); });
        line->addWidget(remove);
        box->addWidget(row);
    }
    return fonts;
}

QWidget* MediaPanel::buildImages(bool heading) {
    QWidget* images = section(QStringLiteral("Images"));
    auto* box = static_cast<QVBoxLayout*>(images->layout());
    if (heading) box->addWidget(sectionHeading(QStringLiteral("Images")));
    auto* grid = new TileGrid(QStringLiteral("Imported media"));
    for (const engine::ImageAssetPtr& image : assets_.assets()) {
        auto* tile = new AssetTile(MediaAssetKind::Image, image->id, thumbnail(image->id, image->image), QString());
        tile->setAccessibleName(QStringLiteral("Add ") + image->name);
        tile->setToolTip(tileTitle(image->name, image->width, image->height));
        const QString id = image->id;
        // The id is resolved at the time of the click, against the project and selection of that
        // moment.
        connect(tile, &QPushButton::clicked, this, [this, id] {
            engine::insertImageLayerById(context_.project(), context_.ui(), assets_, id);
        });
        auto* remove = new GlyphButton(MediaGlyph::Trash, QStringLiteral("Delete ") + image->name,
                                       QStringLiteral("Delete media"), ButtonVariant::Secondary);
        connect(remove, &QPushButton::clicked, this, [this, id] { requestDelete(MediaAssetKind::Image, id); });
        tile->addOverlayButton(remove);
        grid->addTile(tile);
    }
    box->addWidget(grid);
    return images;
}

QWidget* MediaPanel::buildVideos() {
    QWidget* videos = section(QStringLiteral("Videos"));
    auto* box = static_cast<QVBoxLayout*>(videos->layout());
    box->addWidget(sectionHeading(QStringLiteral("Videos")));
    auto* grid = new TileGrid(QStringLiteral("Imported videos"));
    for (const engine::VideoAssetPtr& video : assets_.videoAssets()) {
        // The tile shows the video's poster picture, cached like an image's, and its length as a
        // badge.
        auto* tile = new AssetTile(MediaAssetKind::Video, video->id, thumbnail(video->id, video->poster),
                                   engine::formatSecondsShort(video->durationMs));
        tile->setAccessibleName(QStringLiteral("Add ") + video->name);
        tile->setToolTip(tileTitle(video->name, video->width, video->height));
        const QString id = video->id;
        connect(tile, &QPushButton::clicked, this, [this, id] { addVideoToFrame(id); });
        auto* background = new GlyphButton(MediaGlyph::Background,
                                           QStringLiteral("Set ") + video->name + QStringLiteral(" as frame background"),
                                           QStringLiteral("Set as frame background"), ButtonVariant::Secondary);
        connect(background, &QPushButton::clicked, this, [this, id] { setVideoBackground(id); });
        tile->addOverlayButton(background);
        auto* remove = new GlyphButton(MediaGlyph::Trash, QStringLiteral("Delete ") + video->name,
                                       QStringLiteral("Delete media"), ButtonVariant::Secondary);
        connect(remove, &QPushButton::clicked, this, [this, id] { requestDelete(MediaAssetKind::Video, id); });
        tile->addOverlayButton(remove);
        grid->addTile(tile);
    }
    box->addWidget(grid);
    return videos;
}

QWidget* MediaPanel::buildSounds() {
    QWidget* sounds = section(QStringLiteral("Audio"));
    auto* box = static_cast<QVBoxLayout*>(sounds->layout());
    box->addWidget(sectionHeading(QStringLiteral("Audio")));
    auto* list = new QWidget;
    list->setAccessibleName(QStringLiteral("Imported audio"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const engine::AudioAssetPtr& sound : assets_.audioAssets()) {
        const QString id = sound->id;
        auto* row = new SoundRow(id, sound->name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 8, 8, 8);
        line->setSpacing(8);

        auto* play = new GlyphButton(MediaGlyph::Play, QStringLiteral("Play ") + sound->name, QStringLiteral("Listen"),
                                     ButtonVariant::Outline);
        // Qt flips the checked state of such a button on each click. toggleAudition therefore ends
        // with a refresh, which sets it to what is really playing.
        play->setCheckable(true);
        // Half of the button's height as radius makes it round.
        play->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(buttonHeight(ButtonSize::IconSm) / 2));
        connect(play, &QPushButton::clicked, this, [this, id] { toggleAudition(id); });
        // Remembered with its id, so that refreshAuditionButtons can update it without a rebuild.
        playButtons_.emplace_back(id, play);
        line->addWidget(play, 0, Qt::AlignTop);

        auto* middle = new QVBoxLayout;
        middle->setSpacing(4);
        auto* title = new QHBoxLayout;
        title->setSpacing(6);
        auto* name = new QLabel(sound->name);
        name->setToolTip(sound->name);
        name->setMinimumWidth(0);
        // The name's own width is ignored in the layout: a long name is cut off instead of
        // widening the panel, and the tooltip gives it in full.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->addWidget(name, 1);
        title->addWidget(mutedLabel(engine::formatSecondsShort(sound->durationMs), 11));
        middle->addLayout(title);
        auto* wave = new Waveform;
        wave->setFixedHeight(20);
        wave->setPeaks(sound->peaks);
        QPalette pal = wave->palette();
        pal.setColor(wave->foregroundRole(), currentTheme().mutedForeground);
        wave->setPalette(pal);
        middle->addWidget(wave);
        line->addLayout(middle, 1);

        auto* add = new GlyphButton(MediaGlyph::Plus, QStringLiteral("Add ") + sound->name + QStringLiteral(" to timeline"),
                                    QStringLiteral("Add to the timeline at the playhead"));
        connect(add, &QPushButton::clicked, this, [this, id] { addSoundToTimeline(id); });
        line->addWidget(add, 0, Qt::AlignTop);
        auto* remove = new GlyphButton(MediaGlyph::Trash, QStringLiteral("Delete ") + sound->name,
                                       QStringLiteral("Delete media"));
        connect(remove, &QPushButton::clicked, this, [this, id] { requestDelete(MediaAssetKind::Sound, id); });
        line->addWidget(remove, 0, Qt::AlignTop);
        // Focus on these two also shows the delete button, so it can be reached by moving on with
        // the keyboard.
        row->watchFocus(play);
        row->watchFocus(add);
        row->setDeleteButton(remove);
        rows->addWidget(row);
    }
    box->addWidget(list);
    auto* note = mutedLabel(QStringLiteral("Add a sound to the timeline, or drag it onto an audio lane in Frame tracks."));
    note->setWordWrap(true);
    box->addWidget(note);
    return sounds;
}

// Brings each play button in line with the audition: checked state, spoken name, glyph and
// tooltip. It can be called at any time and starts or stops nothing.
void MediaPanel::refreshAuditionButtons() {
    for (auto& [id, button] : playButtons_) {
        if (!button) continue;
        const bool playing = audition_->isPlaying(id);
        const engine::AudioAssetPtr sound = assets_.getAudioAsset(id);
        // The sound may have left the store while its button is still there; the name is then
        // empty.
        const QString name = sound ? sound->name : QString();
        button->setChecked(playing);
        button->setAccessibleName((playing ? QStringLiteral("Stop ") : QStringLiteral("Play ")) + name);
        // The cast holds because buildSounds puts only GlyphButtons into playButtons_.
        static_cast<GlyphButton*>(button.data())->setGlyph(playing ? MediaGlyph::Stop : MediaGlyph::Play);
        if (auto* tip = button->findChild<Tooltip*>()) tip->setText(playing ? QStringLiteral("Stop") : QStringLiteral("Listen"));
    }
}

// A sound that can't be played raises MediaImportError, which becomes a message here and doesn't
// leave the click handler.
void MediaPanel::toggleAudition(const QString& assetId) {
    try {
        audition_->toggle(assetId);
    } catch (const engine::MediaImportError& e) {
        toasts_.error(QStringLiteral("Couldn't play the sound"), e.sentence());
    }
    // Needed after a failure as well: the click has already checked the button, although nothing
    // plays.
    refreshAuditionButtons();
}

void MediaPanel::addVideoToFrame(const QString& assetId) {
    const engine::VideoAssetPtr video = assets_.getVideoAsset(assetId);
    // The video may have gone since the tile was built, in which case the click does nothing.
    if (!video) return;
    model::addVideoLayer(context_.project(), context_.ui(), context_.notices(),
                         model::VideoAssetInfo{video->id, video->name, static_cast<double>(video->width),
                                               static_cast<double>(video->height), video->durationMs});
}

void MediaPanel::setVideoBackground(const QString& assetId) {
    const model::FramePtr frame = model::getActiveFrame(context_.project(), context_.ui());
    // Needs both an active frame and a video that is still in the store; otherwise the project
    // stays as it is.
    if (!frame || !assets_.getVideoAsset(assetId)) return;
    model::setFrameVideoBackground(context_.project(), frame->id, assetId);
}

void MediaPanel::addSoundToTimeline(const QString& assetId) {
    engine::AssetStore& assets = assets_;
    // The commands get a lookup function instead of the store itself. It refers to the store by
    // reference, which is fine here because the commands live only until this method returns.
    model::AudioClipCommands commands(context_.project(), context_.ui(),
                                      [&assets](const QString& id) -> std::optional<model::AudioAssetInfo> {
                                          const engine::AudioAssetPtr a = assets.getAudioAsset(id);
                                          if (!a) return std::nullopt;
                                          return model::AudioAssetInfo{a->id, a->name, a->durationMs};
                                      });
    // The clip's start is a time within the whole project, so the clock's state is combined with
    // the project and the index of the active frame.
    const double playhead = engine::playheadProjectTimeMs(context_.clock().state(), *context_.project().project(),
                                                          model::activeFrameIndex(context_.project(), context_.ui()));
    commands.addAudioClip(assetId, playhead);
}

// ---------------------------------------------------------------- deleting

void MediaPanel::requestDelete(MediaAssetKind kind, const QString& assetId) {
    QString name;
    QString key = assetId;
    switch (kind) {
        case MediaAssetKind::Image:
            if (auto a = assets_.getImageAsset(assetId)) name = a->name;
            else return;
            break;
        case MediaAssetKind::Video:
            if (auto a = assets_.getVideoAsset(assetId)) name = a->name;
            else return;
            break;
        case MediaAssetKind::Sound:
            if (auto a = assets_.getAudioAsset(assetId)) name = a->name;
            else return;
            break;
        case MediaAssetKind::Font:
            if (auto a = assets_.getFontAsset(assetId)) {
                name = a->family;
                // The use of a font is counted by its family name, that of the other kinds by
                // asset id. The deletion itself goes by id for all kinds, so the two must not be
                // mixed up.
                key = a->family;
            } else {
                return;
            }
            break;
    }
    const int count = mediaUsageCount(*context_.project().project(), kind, key);
    if (count == 0) {
        deleteNow(kind, assetId);
        return;
    }
    // There is one question at a time: a new one takes the place of an older one still open.
    if (confirm_) confirm_->deleteLater();
    const MediaDeleteQuestion question = mediaDeleteQuestion(kind, name, count);
    auto* alert = new AlertDialogContent(window());
    alert->setTitle(question.title);
    alert->setDescription(question.description);
    Button* keep = alert->cancel(question.keep);
    Button* confirm = alert->action(question.confirm, ButtonVariant::Destructive);
    keep->setAccessibleName(keep->text());
    confirm->setAccessibleName(confirm->text());
    // The finished handler deletes the dialog, so closing must not do it as well.
    alert->setAttribute(Qt::WA_DeleteOnClose, false);
    // The kind and id are copied, because the button that asked may be gone by the time of the
    // answer. deleteNow then works by id alone.
    connect(alert, &QDialog::accepted, this, [this, kind, assetId] { deleteNow(kind, assetId); });
    connect(alert, &QDialog::finished, this, [this, alert] {
        // Cleared only if this is still the current question; an older dialog that finishes late
        // must not make the panel forget the newer one.
        if (confirm_ == alert) confirm_ = nullptr;
        alert->deleteLater();
    });
    confirm_ = alert;
    // Shows the dialog without waiting, so the answer arrives through the signals connected above.
    alert->open();
}

// Asks nothing, so requestDelete has to come first. The lists are not touched here: they follow
// from the store's change signal.
void MediaPanel::deleteNow(MediaAssetKind kind, const QString& assetId) {
    switch (kind) {
        case MediaAssetKind::Image: assets_.remove(assetId); break;
        case MediaAssetKind::Video: assets_.removeVideo(assetId); break;
        case MediaAssetKind::Sound:
            // Playback ends before the sound it is using is removed from the store.
            if (audition_->isPlaying(assetId)) audition_->stop();
            assets_.removeAudio(assetId);
            break;
        case MediaAssetKind::Font: assets_.removeFont(assetId); break;
    }
}

// ---------------------------------------------------------------- dropping files

void MediaPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Other drags, such as the panel's own assets, carry no URLs and are left alone.
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragHighlight(true);
}

void MediaPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MediaPanel::dragLeaveEvent(QDragLeaveEvent*) { setDragHighlight(false); }

void MediaPanel::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight has to be taken off here, whatever
    // was dropped.
    setDragHighlight(false);
    const QStringList paths = droppedFilePaths(event->mimeData());
    // URLs were enough to enter the panel, but only local files can be imported; a drop without
    // one is not accepted.
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    importPaths(paths);
}

// The geometry is set again each time, so the highlight fits the panel's present size even before
// its first resize.
void MediaPanel::setDragHighlight(bool on) {
    dragOver_ = on;
    highlight_->setGeometry(rect());
    highlight_->setVisible(on);
    // Raised above the other children, or the scroll area could cover it.
    if (on) highlight_->raise();
}

// Palette events can arrive before the constructor has built the first lists, so content_ is
// checked before the rebuild.
void MediaPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours of the theme are taken when the lists are built.
    if (event->type() == QEvent::PaletteChange && content_) rebuild();
}

void MediaPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The highlight follows the panel's size even while hidden, so it already fits when it is
    // shown.
    highlight_->setGeometry(rect());
}

}  // namespace tovasco::ui
