/*
 * Draws the crop screen and turns mouse drags into a new crop. The rectangle and the handles are
 * child widgets that pass presses and global positions to the overlay, which holds the open drag
 * and the crop. A move during a drag recomputes the crop with the crop_logic functions and lays
 * the parts out again from it. The crop stays local until apply hands it to the save handler.
 * apply and cancel share one finished flag, so at most one of the two handlers is called, and
 * once. Without a usable picture, just a message and a Close button are built.
 */
#include "features/stage/crop_overlay.h"
#include "features/stage/workspace_overlay.h"

#include "features/stage/crop_logic.h"
#include "shell/primitives/button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tovasco::ui {

namespace {

constexpr int kHandleSize = 14;
constexpr int kGap = 20;
const QColor kBackdrop(10, 10, 12);
const QColor kText(244, 244, 245);
const QColor kMutedText(161, 161, 170);

}  // namespace

// A part of the crop a press drags (the rectangle or a corner handle): it
// reports the drag to the overlay.
class CropDragPart : public QWidget {
public:
    CropDragPart(CropOverlay& overlay, CropOverlay::DragKind kind)
        : QWidget(&overlay), overlay_(overlay), kind_(kind) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return e->ignore();
        // The position is global because layoutParts moves this widget during the drag, and a
        // local position would shift with it.
        overlay_.dragStarted(kind_, e->globalPosition());
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { overlay_.dragMoved(e->globalPosition()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) overlay_.dragEnded();
    }
    bool event(QEvent* e) override {
        // The grab can be lost with no release event, which would otherwise leave the drag open in
        // the overlay.
        if (e->type() == QEvent::UngrabMouse) overlay_.dragEnded();
        return QWidget::event(e);
    }

    CropOverlay& overlay_;

private:
    CropOverlay::DragKind kind_;
};

// The crop's rectangle: a focusable slider whose value is the crop's size.
class CropRectangle : public CropDragPart {
public:
    explicit CropRectangle(CropOverlay& overlay) : CropDragPart(overlay, CropOverlay::DragKind::Move) {
        setAccessibleName("Visible crop area");
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::SizeAllCursor);
    }
    QString valueText() const { return overlay_.valueText(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        // Thirds, as a framing guide.
        p.setPen(QPen(QColor(255, 255, 255, 90), 1));
        for (int i = 1; i < 3; ++i) {
            const double x = width() * i / 3.0, y = height() * i / 3.0;
            p.drawLine(QPointF(x, 2), QPointF(x, height() - 2));
            p.drawLine(QPointF(2, y), QPointF(width() - 2, y));
        }
        if (hasFocus()) {
            p.setPen(QPen(QColor(37, 99, 235), 1));
            p.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
        CropDragPart::mousePressEvent(e);
    }
};

// A round grip that layoutParts centres on a corner of the crop. Its parent is the overlay and not
// the rectangle, because a child is clipped to its parent and half of the grip lies outside the
// rectangle.
class CropHandle : public CropDragPart {
public:
    CropHandle(CropOverlay& overlay, CropOverlay::DragKind kind, const QString& name) : CropDragPart(overlay, kind) {
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(kHandleSize, kHandleSize);
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(37, 99, 235), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

namespace {

class CropRectangleAccessible : public QAccessibleWidget {
public:
    explicit CropRectangleAccessible(CropRectangle* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<CropRectangle*>(widget())->valueText();
        return QAccessibleWidget::text(t);
    }
};

class CropDialogAccessible : public QAccessibleWidget {
public:
    explicit CropDialogAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Dialog) {}
};

// Qt passes class names from the object's meta-object chain. CropRectangle has no Q_OBJECT, so it
// arrives as a plain QWidget and the dynamic_cast picks it out. CropOverlay has one and is matched
// by its qualified name, so renaming the class or the namespace means changing the string as well.
// Null leaves the object to other factories.
QAccessibleInterface* cropAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QWidget") && object && object->isWidgetType())
        if (auto* r = dynamic_cast<CropRectangle*>(static_cast<QWidget*>(object)))
            return new CropRectangleAccessible(r);
    if (className == QLatin1String("tovasco::ui::CropOverlay") && object && object->isWidgetType())
        return new CropDialogAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QLabel* makeLabel(const QString& text, QColor color, int size, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QString("color: %1; font-size: %2px; background: transparent;").arg(color.name()).arg(size));
    return l;
}

}  // namespace

// The layer's crop is clamped on the way in, so an out-of-range record still gives a rectangle
// inside the picture. The parts are made before the overlay is laid out, because layoutParts uses
// them without null tests and a resize calls it too.
CropOverlay::CropOverlay(const model::Layer& layer, std::optional<CropSource> source, QSizeF workspace,
                         SaveHandler onSave, CancelHandler onCancel, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), crop_(clampCrop(layer.crop.value_or(model::CropRect{}))),
      workspace_(workspace), onSave_(std::move(onSave)), onCancel_(std::move(onCancel)) {
    // A static local is initialised once per process, so opening crop mode again does not install
    // the factory twice.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cropAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName("Crop image");
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    // From here on, a set source_ means there is a picture to draw; a null image is treated like
    // no source.
    if (source_ && source_->picture.isNull()) source_.reset();
    if (!source_) {
        missing_ = makeLabel("This photo is missing. Replace it before cropping.", kText, 14, this);
        closeButton_ = new Button("Close", ButtonVariant::Secondary, ButtonSize::Default, this);
        closeButton_->setAccessibleName("Close");
        connect(closeButton_, &QPushButton::clicked, this, [this] { cancel(); });
    } else {
        hint_ = makeLabel("Drag the photo to pan. Drag the lower corner to resize the crop.", kText, 13, this);
        keysHint_ = makeLabel(QString::fromUtf8("Enter applies \u00b7 Escape cancels"), kMutedText, 12, this);
        rectangle_ = new CropRectangle(*this);
        topLeft_ = new CropHandle(*this, DragKind::TopLeft, "Resize crop from top left");
        bottomRight_ = new CropHandle(*this, DragKind::BottomRight, "Resize crop from bottom right");
        cancelButton_ = new Button("Cancel", ButtonVariant::Secondary, ButtonSize::Default, this);
        cancelButton_->setAccessibleName("Cancel");
        applyButton_ = new Button("Apply crop", ButtonVariant::Default, ButtonSize::Default, this);
        applyButton_->setAccessibleName("Apply crop");
        connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
        connect(applyButton_, &QPushButton::clicked, this, [this] { apply(); });
    }
    if (parent && workspace_.isEmpty()) workspace_ = parent->size();
    coverWorkspace(this);
    layoutParts();
    show();
    raise();
    if (rectangle_) rectangle_->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
}

CropOverlay::~CropOverlay() { uncoverWorkspace(this); }

QString CropOverlay::valueText() const { return cropAreaText(crop_); }

QWidget* CropOverlay::cropRectangle() const { return rectangle_; }

// Centres the hint, the preview, the buttons and the key hint as one block and returns the
// preview's corner within it. The numbers match layoutParts (20 for the hint, 8 and 16 for the key
// hint, with 36 allowed for the buttons), so change both together. For an 800 px high overlay and
// a 427.5 px high preview, the block is 547, its top 126 and the preview's top 166. In a low
// overlay the block starts at 8 rather than above the edge.
QPoint CropOverlay::previewOrigin() const {
    const int blockHeight = 20 + kGap + int(preview_.height()) + kGap + 36 + 8 + 16;
    const int top = std::max(8, (height() - blockHeight) / 2) + 20 + kGap;
    return {int((width() - preview_.width()) / 2), top};
}

// Maps fractions to overlay pixels: a crop x of 0.25 in a 760 px wide preview lies 190 px right of
// the preview's left edge.
QRectF CropOverlay::cropRectInPreview() const {
    const QPointF o = previewOrigin();
    return {o.x() + crop_.x * preview_.width(), o.y() + crop_.y * preview_.height(), crop_.width * preview_.width(),
            crop_.height * preview_.height()};
}

void CropOverlay::layoutParts() {
    if (!source_) {
        const QSize m = missing_->sizeHint();
        missing_->setGeometry((width() - m.width()) / 2, height() / 2 - m.height() - 8, m.width(), m.height());
        const QSize b = closeButton_->sizeHint();
        closeButton_->setGeometry((width() - b.width()) / 2, height() / 2 + 8, b.width(), b.height());
        return;
    }
    // preview_ has to be set first, since previewOrigin and cropRectInPreview both read it.
    preview_ = cropPreviewSize(source_->width, source_->height, workspace_.width(), workspace_.height());
    const QPoint o = previewOrigin();
    hint_->setGeometry(0, o.y() - kGap - 20, width(), 20);
    const QRect r = cropRectInPreview().toAlignedRect();
    rectangle_->setGeometry(r);
    topLeft_->move(r.left() - kHandleSize / 2, r.top() - kHandleSize / 2);
    // QRect::right() is left + width - 1, so the + 1 gives the true edge: left 100 and width 50
    // put the handle's centre at 150.
    bottomRight_->move(r.right() + 1 - kHandleSize / 2, r.bottom() + 1 - kHandleSize / 2);
    topLeft_->raise();
    bottomRight_->raise();
    const int buttonsTop = o.y() + int(preview_.height()) + kGap;
    const QSize c = cancelButton_->sizeHint(), a = applyButton_->sizeHint();
    const int rowWidth = c.width() + 8 + a.width();
    const int left = (width() - rowWidth) / 2;
    cancelButton_->setGeometry(left, buttonsTop, c.width(), c.height());
    applyButton_->setGeometry(left + c.width() + 8, buttonsTop, a.width(), a.height());
    keysHint_->setGeometry(0, buttonsTop + std::max(c.height(), a.height()) + 8, width(), 16);
    update();
}

void CropOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackdrop);
    if (!source_) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(previewOrigin(), preview_);
    p.drawImage(area, source_->picture);
    // Darken what the crop leaves out.
    QPainterPath outside;
    outside.addRect(area);
    QPainterPath inside;
    inside.addRect(cropRectInPreview());
    p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
}

void CropOverlay::resizeEvent(QResizeEvent*) {
    if (parentWidget()) workspace_ = parentWidget()->size();
    layoutParts();
}

bool CropOverlay::eventFilter(QObject* watched, QEvent* event) {
    QKeyEvent* pressed = overlayKey(this, watched, event);
    if (pressed && !finished_) {
        const int key = pressed->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            apply();
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// finished_ is set before the handler runs, so a call back into apply or cancel returns at once.
// The drag is dropped as well, so late moves cannot change the crop. Without a picture there is
// nothing to save, and this ends as a cancel.
void CropOverlay::apply() {
    if (finished_) return;
    if (!source_) return cancel();
    finished_ = true;
    drag_.reset();
    if (onSave_) onSave_(crop_);
}

// crop_ is not put back; the change is discarded because the save handler is not called.
void CropOverlay::cancel() {
    if (finished_) return;
    finished_ = true;
    drag_.reset();
    if (onCancel_) onCancel_();
}

void CropOverlay::dragStarted(DragKind kind, QPointF global) {
    if (finished_) return;
    drag_ = Drag{kind, global, crop_};
}

// Turns the pointer's travel since the press into fractions of the preview: 76 px to the right
// over a 760 px wide preview is a dx of 0.1. It is applied to the crop as it was at the press, not
// to the last result, so after the pointer overshoots the picture's edge and comes back, the crop
// lines up with it again. An empty preview is refused because it would divide by zero.
void CropOverlay::dragMoved(QPointF global) {
    if (!drag_ || preview_.isEmpty()) return;
    const double dx = (global.x() - drag_->pressGlobal.x()) / preview_.width();
    const double dy = (global.y() - drag_->pressGlobal.y()) / preview_.height();
    switch (drag_->kind) {
    case DragKind::Move: crop_ = moveCrop(drag_->start, dx, dy); break;
    case DragKind::TopLeft: crop_ = resizeCropFromTopLeft(drag_->start, dx, dy); break;
    case DragKind::BottomRight: crop_ = resizeCropFromBottomRight(drag_->start, dx, dy); break;
    }
    layoutParts();
    if (rectangle_ && QAccessible::isActive()) {
        QAccessibleValueChangeEvent ev(rectangle_, valueText());
        QAccessible::updateAccessibility(&ev);
    }
}

// The crop reached so far is kept, whether the button was released or the grab was lost.
void CropOverlay::dragEnded() { drag_.reset(); }

}  // namespace tovasco::ui
