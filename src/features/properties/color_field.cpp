/*
 * Edits one colour through a hex field and a popover with a colour plane, hue and alpha strips,
 * palettes and a screen picker. The plane and the strips don't change a colour themselves: they
 * emit fractions, and ColorField stores these in hsva_, turns them into colour text and pushes the
 * result back to them. Popover edits meet in applyFromPopover(), which opens a transaction on the
 * first change; endDrag() commits it when a drag ends or the popover closes. The hex field reports
 * its change directly, without that transaction. hsva_ is kept beside value_ because the text of a
 * grey or of black can't hold a hue or saturation.
 */
#include "features/properties/color_field.h"

#include "document/colors.h"
#include "features/properties/color_logic.h"
#include "shell/primitives/button.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tovasco::ui::properties {

namespace {

// Wide enough for a palette row: nine swatches of 22 px and eight gaps of 4 px take 230.
constexpr int kPopoverWidth = 256;

QColor qcolor(const QString& color) {
    // The parsed channels run from 0 to 255 but alpha from 0 to 1, so alpha is not divided.
    const model::Rgba c = model::parseColor(color);
    return QColor::fromRgbF(static_cast<float>(c.r / 255), static_cast<float>(c.g / 255),
                            static_cast<float>(c.b / 255), static_cast<float>(c.a));
}

void paintChecker(QPainter& p, const QRectF& box) {
    // The tiles may run past the box: one 19 px wide gets four columns ending at 20, and the clip
    // cuts the last pixel. Restoring afterwards gives callers their own clip back for the colour
    // they paint on top.
    p.save();
    p.setClipRect(box);
    p.fillRect(box, QColor("#ffffff"));
    const int size = 5;
    for (int y = 0; y * size < box.height(); ++y)
        for (int x = 0; x * size < box.width(); ++x)
            if ((x + y) % 2) p.fillRect(QRectF(box.x() + x * size, box.y() + y * size, size, size), QColor("#d4d4d4"));
    p.restore();
}

void paintSwatch(QPainter& p, const QRectF& box, const QString& color, double radius) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // The colour goes over the checker so that a translucent one shows it. The outline is drawn
    // after the restore, since the clip would cut off its outer half.
    p.save();
    p.setClipPath(path);
    paintChecker(p, box);
    p.fillRect(box, qcolor(color));
    p.restore();
    p.setPen(QPen(currentTheme().border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// A button that shows one colour.
class SwatchButton : public QPushButton {
public:
    explicit SwatchButton(QWidget* parent = nullptr) : QPushButton(parent) {
        setSlot(this, "color-swatch");
        setCursor(Qt::PointingHandCursor);
    }
    void setColor(const QString& color) {
        if (color_ == color) return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The margin leaves room for the focus ring: 1.5 px wide and centred 0.75 px in, it fills
        // exactly the outer 1.5 px.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        paintSwatch(p, box, color_, 4);
        if (hasFocus()) {
            // paintSwatch() leaves the brush empty, so this draws an outline and doesn't cover the
            // colour.
            p.setPen(QPen(currentTheme().ring, 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        }
    }

private:
    QString color_ = "#000000";
};

// Grabs the screen, shows it full size and reports the pixel clicked; Escape
// or a right click cancels.
class ScreenPicker : public QWidget {
public:
    ScreenPicker(QScreen* screen, std::function<void(const QString&)> picked)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), picked_(std::move(picked)) {
        // The window has no parent, so closing it is what frees it.
        setAttribute(Qt::WA_DeleteOnClose);
        // Grabbed before this window is shown, so the picture doesn't contain the picker itself.
        shot_ = screen->grabWindow(0).toImage();
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(rect(), shot_);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && !shot_.isNull()) {
            // The grabbed image can have more pixels than the widget has units. With an image 2880
            // wide over a widget of 1440 the scale is 2, and a click at x = 100 reads pixel 200.
            const QPointF scale(shot_.width() / double(std::max(1, width())),
                                shot_.height() / double(std::max(1, height())));
            const QPoint at(int(event->position().x() * scale.x()), int(event->position().y() * scale.y()));
            if (shot_.rect().contains(at)) {
                const QColor c = shot_.pixelColor(at);
                // A screen pixel has no transparency of its own, so the picked colour is fully
                // opaque.
                picked_(model::formatHex({double(c.red()), double(c.green()), double(c.blue()), 1}));
            }
        }
        // Reached by each mouse button: a left click has reported its colour by now, while another
        // button closes without calling picked_.
        close();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) close();
    }

private:
    QImage shot_;
    std::function<void(const QString&)> picked_;
};

}  // namespace

// ---------------------------------------------------------------- colour maths

Hsva hsvaOf(const QString& color, double keepHue) {
    // Hue, saturation, value and alpha all run from 0 to 1. For #ff8000 the channels are 1, 0.502
    // and 0, so d is 1, the hue is 0.502 / 6 = 0.084, and saturation and value are 1.
    const model::Rgba c = model::parseColor(color);
    const double r = c.r / 255, g = c.g / 255, b = c.b / 255;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = mx - mn;
    Hsva out;
    out.v = mx;
    // Black has no largest channel to divide by and counts as unsaturated.
    out.s = mx == 0 ? 0 : d / mx;
    out.a = c.a;
    if (d == 0) {
        // A grey has no hue of its own, so the caller's is kept and the hue knob doesn't jump to
        // red.
        out.h = keepHue;
    } else {
        double h;
        if (mx == r) h = std::fmod((g - b) / d, 6.0);
        else if (mx == g) h = (b - r) / d + 2;
        else h = (r - g) / d + 4;
        h /= 6;
        // Reds that lean to blue come out negative and wrap round: #ff0080 gives -0.502 / 6 =
        // -0.084, which becomes 0.916.
        if (h < 0) h += 1;
        out.h = h;
    }
    return out;
}

QString colorOf(const Hsva& c) {
    // The hue circle is cut into six sectors, and 1 wraps to 0 because both are red. Hue 0.084
    // gives about 0.502: sector 0 with f = 0.502, so at full saturation and value t is 0.502 and
    // the result is 1, 0.502, 0, the orange that hsvaOf() reads the same way.
    const double h = std::fmod(std::clamp(c.h, 0.0, 1.0), 1.0) * 6;
    const double s = std::clamp(c.s, 0.0, 1.0), v = std::clamp(c.v, 0.0, 1.0);
    const int i = static_cast<int>(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r = 0, g = 0, b = 0;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return model::formatHex({r * 255, g * 255, b * 255, std::clamp(c.a, 0.0, 1.0)});
}

bool canPickFromScreen() {
    // Wayland and headless displays don't hand their pixels to programs.
    const QString platform = QGuiApplication::platformName();
    // A list of platforms known to work, so the button stays hidden on others.
    return platform == "xcb" || platform == "windows" || platform == "cocoa";
}

// ---------------------------------------------------------------- picker parts

ColorPlane::ColorPlane(QWidget* parent) : QWidget(parent) {
    setSlot(this, "color-plane");
    setMinimumHeight(150);
    setCursor(Qt::CrossCursor);
}

void ColorPlane::setHsva(const Hsva& hsva) {
    // Setting stores and repaints but emits nothing, so ColorField can push a value back without
    // starting a loop.
    hsva_ = hsva;
    update();
}

void ColorPlane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, 4, 4);
    p.setClipPath(clip);
    // Three layers make the plane: the pure hue, white fading out to the right, and black growing
    // towards the bottom. A point shows v * (s * hue + 1 - s), which is what colorOf() computes;
    // for red at s = 0.5 and v = 1 that is 1, 0.5, 0.5.
    p.fillRect(box, qcolor(colorOf({hsva_.h, 1, 1, 1})));
    QLinearGradient white(box.topLeft(), box.topRight());
    white.setColorAt(0, Qt::white);
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(box, white);
    QLinearGradient black(box.topLeft(), box.bottomLeft());
    black.setColorAt(0, QColor(0, 0, 0, 0));
    black.setColorAt(1, Qt::black);
    p.fillRect(box, black);
    // Without this the rounded clip would cut the marker near the corners.
    p.setClipping(false);
    // The inverse of pick(): saturation grows to the right, and value is 1 at the top.
    const QPointF at(hsva_.s * width(), (1 - hsva_.v) * height());
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 6, 6);
    // A dark ring around the white one keeps the marker visible on light colours too.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawEllipse(at, 7.5, 7.5);
}

void ColorPlane::pick(const QPointF& at) {
    // A drag goes on outside the widget while the button is held, so positions are clamped to its
    // edges; max() avoids dividing by a zero size.
    const double s = std::clamp(at.x() / std::max(1, width()), 0.0, 1.0);
    const double v = 1 - std::clamp(at.y() / std::max(1, height()), 0.0, 1.0);
    Q_EMIT picked(s, v);
}

void ColorPlane::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e->position());
}
void ColorPlane::mouseMoveEvent(QMouseEvent* e) {
    // A move event has no button of its own, so the held buttons are tested.
    if (e->buttons() & Qt::LeftButton) pick(e->position());
}
void ColorPlane::mouseReleaseEvent(QMouseEvent* e) {
    // Sent after a plain click as well, so a single click also closes its undo step.
    if (e->button() == Qt::LeftButton) Q_EMIT dragEnded();
}

ColorStrip::ColorStrip(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setSlot(this, kind == Hue ? "color-hue" : "color-alpha");
    setFixedHeight(14);
    setCursor(Qt::PointingHandCursor);
}

void ColorStrip::setHsva(const Hsva& hsva) {
    hsva_ = hsva;
    update();
}

void ColorStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is 10 px high inside the 14 px strip, which leaves room for the 13 px knob.
    const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
    QPainterPath clip;
    clip.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.save();
    p.setClipPath(clip);
    QLinearGradient g(box.topLeft(), box.topRight());
    if (kind_ == Hue) {
        // Between two neighbouring sixths just one channel changes, and it changes linearly, so
        // seven stops give the true hue scale. The last stop, hue 1, wraps to the red of the
        // first.
        for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, qcolor(colorOf({i / 6.0, 1, 1, 1})));
    } else {
        paintChecker(p, box);
        // Both ends have the same colour and differ in opacity alone, so the checker shows through
        // more and more towards the left.
        const QString opaque = colorOf({hsva_.h, hsva_.s, hsva_.v, 1});
        QColor c = qcolor(opaque);
        g.setColorAt(1, c);
        c.setAlpha(0);
        g.setColorAt(0, c);
    }
    p.fillRect(box, g);
    p.restore();
    const double f = kind_ == Hue ? hsva_.h : hsva_.a;
    // The knob stays whole at the ends: at fraction 0 its centre is at x = 7. pick() uses the full
    // width, so near an end the knob can be up to 7 px away from the cursor.
    const QPointF at(std::clamp(f * width(), 7.0, width() - 7.0), height() / 2.0);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(at, 6.5, 6.5);
}

void ColorStrip::pick(const QPointF& at) { Q_EMIT picked(std::clamp(at.x() / std::max(1, width()), 0.0, 1.0)); }
void ColorStrip::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e->position());
}
void ColorStrip::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) pick(e->position());
}
void ColorStrip::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Q_EMIT dragEnded();
}

// ---------------------------------------------------------------- field

ColorField::ColorField(const ControlContext& context, QWidget* parent)
    : QWidget(parent), context_(context), value_("#000000") {
    setSlot(this, "color-field");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* swatch = new SwatchButton(this);
    swatch_ = swatch;
    swatch_->setFixedSize(28, 28);
    hex_ = new QLineEdit(this);
    setSlot(hex_, "input");
    hex_->setFixedHeight(28);
    // Room for the # and eight digits, alpha included.
    hex_->setMaxLength(9);
    // eventFilter() needs the keys of both text fields before they do, mainly for Escape.
    hex_->installEventFilter(this);
    // Fires on Return and again when focus leaves; the second call finds no difference and reports
    // nothing.
    connect(hex_, &QLineEdit::editingFinished, this, [this] { commitHex(); });
    row->addWidget(swatch_);
    row->addWidget(hex_, 1);

    content_ = new PopoverContent(this);
    setSlot(content_, "color-popover");
    content_->setFixedWidth(kPopoverWidth);
    auto* box = content_->box();
    plane_ = new ColorPlane(content_);
    hue_ = new ColorStrip(ColorStrip::Hue, content_);
    alphaStrip_ = new ColorStrip(ColorStrip::Alpha, content_);
    box->addWidget(plane_);
    box->addWidget(hue_);
    box->addWidget(alphaStrip_);

    auto* alphaRow = new QHBoxLayout;
    alphaRow->setSpacing(6);
    auto* alphaCaption = new QLabel("Alpha", content_);
    setSlot(alphaCaption, "caption");
    alpha_ = new QLineEdit(content_);
    setSlot(alpha_, "input");
    alpha_->setFixedSize(64, 28);
    alpha_->setMaxLength(4);
    alpha_->installEventFilter(this);
    auto* percent = new QLabel("%", content_);
    alphaRow->addWidget(alphaCaption);
    alphaRow->addStretch(1);
    alphaRow->addWidget(alpha_);
    alphaRow->addWidget(percent);
    box->addLayout(alphaRow);
    connect(alpha_, &QLineEdit::editingFinished, this, [this] { commitAlpha(); });

    screenPick_ = new Button("Pick from screen", ButtonVariant::Outline, ButtonSize::Sm, content_);
    screenPick_->setAccessibleName("Pick from screen");
    new Tooltip(screenPick_, "Pick a color from the screen");
    screenPick_->setVisible(canPickFromScreen());
    connect(screenPick_, &QPushButton::clicked, this, [this] { pickFromScreen(); });
    box->addWidget(screenPick_);

    // The palettes get a holder of their own, so rebuildPalettes() can empty it without touching
    // the rest of the popover.
    palettes_ = new QWidget(content_);
    palettesBox_ = new QVBoxLayout(palettes_);
    palettesBox_->setContentsMargins(0, 0, 0, 0);
    palettesBox_->setSpacing(6);
    box->addWidget(palettes_);

    popover_ = new Popover(swatch_, content_);
    connect(popover_, &Popover::openChanged, this, [this](bool open) { open ? popoverOpened() : popoverClosed(); });

    // hsva_ is updated before the call because applyFromPopover() takes it as the reading to keep.
    // The same order holds for the two strips.
    connect(plane_, &ColorPlane::picked, this, [this](double s, double v) {
        hsva_.s = s;
        hsva_.v = v;
        applyFromPopover(colorOf(hsva_));
    });
    connect(hue_, &ColorStrip::picked, this, [this](double h) {
        // Hue 1 would wrap to hue 0; stopping just short keeps the stored hue in the last sector,
        // at the right end of the strip.
        hsva_.h = std::min(h, 0.9999);
        applyFromPopover(colorOf(hsva_));
    });
    connect(alphaStrip_, &ColorStrip::picked, this, [this](double a) {
        hsva_.a = a;
        applyFromPopover(colorOf(hsva_));
    });
    // The parts are of two classes, so each one passes exactly one of the casts and gets one
    // connection.
    for (auto* part : {static_cast<QObject*>(plane_), static_cast<QObject*>(hue_), static_cast<QObject*>(alphaStrip_)}) {
        if (auto* p = qobject_cast<ColorPlane*>(part)) connect(p, &ColorPlane::dragEnded, this, [this] { endDrag(); });
        if (auto* s = qobject_cast<ColorStrip*>(part)) connect(s, &ColorStrip::dragEnded, this, [this] { endDrag(); });
    }

    setAriaLabel("Color");
    // Comes last because it writes to the swatch, the hex field and the popover made above.
    setValue("#000000");
}

ColorField::~ColorField() {
    // A transaction opened from the popover ends with the field.
    if (guard_) guard_->commit();
}

void ColorField::setAriaLabel(const QString& name) {
    label_ = name;
    swatch_->setAccessibleName(name + " picker");
    hex_->setAccessibleName(name);
    alpha_->setAccessibleName(name + " alpha");
}

QString ColorField::currentColor() const { return fieldColor(value_); }

void ColorField::setFieldWidth(int width) {
    if (width > 0) setFixedWidth(width);
    else {
        // A fixed width sets both limits, so both are released again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void ColorField::setValue(const QString& color) {
    // The text is kept as given; currentColor() turns it into the form that is shown and compared.
    value_ = color;
    const QString c = currentColor();
    static_cast<SwatchButton*>(swatch_)->setColor(c);
    // Text being typed is not overwritten while the field has focus, so commitHex() has to write
    // it back itself.
    if (!hex_->hasFocus() && hex_->text() != hexFieldText(c)) hex_->setText(hexFieldText(c));
    // Keep the hue of a grey the person picked.
    hsva_ = hsvaOf(c, hsva_.h);
    syncPopover();
}

void ColorField::syncPopover() {
    if (!content_->isVisible()) return;  // brought up to date when it opens
    plane_->setHsva(hsva_);
    hue_->setHsva(hsva_);
    alphaStrip_->setHsva(hsva_);
    // As with the hex field, a value being typed is left alone.
    if (!alpha_->hasFocus()) alpha_->setText(QString::number(alphaPercent(currentColor())));
}

void ColorField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The stored colours are read once, at the first show or the first palette build, whichever
    // comes first.
    if (!recentRead_) {
        recentRead_ = true;
        recent_ = readRecentColors(context_.storage);
    }
}

void ColorField::remember(const QString& color) { recent_ = pushRecentColor(context_.storage, color); }

void ColorField::commitHex() {
    // Escape sets this flag: losing focus also ends the edit, and the abandoned text must be
    // replaced, not applied.
    if (dropHex_) {
        dropHex_ = false;
        hex_->setText(hexFieldText(currentColor()));
        return;
    }
    const auto color = model::normalizeHex(hex_->text());
    if (!color) {
        hex_->setText(hexFieldText(currentColor()));
        return;
    }
    // Leaving the field without a real change must not report an edit or add a recent colour.
    const bool differs = *color != currentColor();
    if (differs) {
        value_ = *color;
        setValue(*color);
        if (onChange) onChange(*color);
        remember(*color);
    }
    // Shows the normalized form, which setValue() skips while the field has focus.
    hex_->setText(hexFieldText(currentColor()));
}

void ColorField::commitAlpha() {
    if (dropAlpha_) {
        dropAlpha_ = false;
        alpha_->setText(QString::number(alphaPercent(currentColor())));
        return;
    }
    // Text that gives no colour changes nothing, and the last line puts the current percentage
    // back.
    const auto color = colorWithAlphaText(currentColor(), alpha_->text());
    // Taking the popover's path puts the edit into its transaction, which stays open until a drag
    // ends or the popover closes.
    if (color && *color != currentColor()) applyFromPopover(*color);
    alpha_->setText(QString::number(alphaPercent(currentColor())));
}

void ColorField::applyFromPopover(const QString& color) {
    // Checked before the guard is made, so a click on the current colour opens no transaction.
    if (color == currentColor()) return;
    // The first change opens the transaction and later ones join it, which makes a whole drag one
    // step. Without a project store the changes are reported without one.
    if (!guard_ && context_.project) guard_ = std::make_unique<model::TransactionGuard>(*context_.project);
    // setValue() reads hsva_ anew from the text, so the picker's own reading has to be saved
    // first.
    const Hsva keep = hsva_;
    setValue(color);
    // The picker keeps its own reading (hue of greys, saturation of black).
    if (model::normalizeHex(colorOf(keep)) == model::normalizeHex(color)) {
        // Dragging to the bottom of the plane gives black, which reads as saturation 0; restoring
        // the saved reading leaves the marker at its column. A palette or screen colour normally
        // doesn't match the saved reading, so there the new one stands.
        hsva_ = keep;
        syncPopover();
    }
    // Called last, so a listener that asks for the current colour gets the new one.
    if (onChange) onChange(color);
}

void ColorField::endDrag() {
    // Does nothing when no transaction is open, so a drag's end and the popover's closing may both
    // call it.
    if (guard_) guard_->commit();
    guard_.reset();
}

void ColorField::openPopover() { popover_->open(); }
void ColorField::closePopover() { popover_->close(); }

void ColorField::popoverOpened() {
    // Kept until the popover closes, to tell whether the visit changed the colour.
    openedWith_ = currentColor();
    hsva_ = hsvaOf(openedWith_, hsva_.h);
    syncPopover();
    // Built anew at each opening, so the project and recent colours are current; the size is
    // adjusted afterwards because the number of rows may have changed.
    rebuildPalettes();
    content_->adjustSize();
}

void ColorField::popoverClosed() {
    // Palette clicks and typed alpha have no drag end of their own, so their transaction is
    // committed here.
    endDrag();
    // A visit adds just its final colour to the recent ones, not the ones passed through on the
    // way.
    if (currentColor() != openedWith_ && !openedWith_.isEmpty()) remember(currentColor());
    openedWith_.clear();
    QPointer<QPushButton> swatch = swatch_;
    // Focus goes back once the event loop runs again, after the closing is done; by then the
    // swatch may be gone or hidden, so both are checked.
    QTimer::singleShot(0, this, [swatch] {
        if (swatch && swatch->isVisible()) swatch->setFocus(Qt::OtherFocusReason);
    });
}

void ColorField::rebuildPalettes() {
    // takeAt() hands over the layout item but not the widget in it, so the two are freed
    // separately.
    while (QLayoutItem* item = palettesBox_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (!recentRead_) {
        recentRead_ = true;
        recent_ = readRecentColors(context_.storage);
    }
    if (context_.brandColors) addPalette("Brand", context_.brandColors());
    if (context_.project && context_.project->project())
        addPalette("In this project", collectProjectColors(*context_.project->project()));
    addPalette("Recent", recent_);
    // addPalette() adds nothing for an empty list, so a count of zero means there is nothing to
    // show and the holder takes no space.
    palettes_->setVisible(palettesBox_->count() > 0);
}

void ColorField::addPalette(const QString& title, const QStringList& colors) {
    if (colors.isEmpty()) return;
    auto* section = new QWidget(palettes_);
    auto* box = new QVBoxLayout(section);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto* caption = new QLabel(title, section);
    setSlot(caption, "caption");
    caption->setStyleSheet("font-size: 11px; color: palette(placeholder-text);");
    box->addWidget(caption);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const QString& color : colors) {
        auto* s = new SwatchButton(section);
        s->setColor(fieldColor(color));
        s->setFixedSize(22, 22);
        s->setAccessibleName(title + " " + color);
        new Tooltip(s, color);
        // The click applies the normalized colour, and text that can't be normalized is ignored.
        connect(s, &QPushButton::clicked, this, [this, color] {
            if (auto c = model::normalizeHex(color)) applyFromPopover(*c);
        });
        // Nine to a row: the swatch with index 10 lands in row 1, column 1.
        grid->addWidget(s, i / 9, i % 9);
        ++i;
    }
    // Column 9 holds no swatch and takes the spare width, so the others stay together on the left.
    grid->setColumnStretch(9, 1);
    box->addLayout(grid);
    palettesBox_->addWidget(section);
    section->show();
}

void ColorField::pickFromScreen() {
    QScreen* screen = window() ? window()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The picker is a window of its own and can outlive the field, so its callback checks that the
    // field still exists.
    QPointer<ColorField> self = this;
    auto* picker = new ScreenPicker(screen, [self](const QString& color) {
        if (!self) return;
        self->applyFromPopover(color);
        // The popover closed when the picker took the screen: the pick is
        // its own step, not the start of one left open.
        if (!self->popover_->isOpen()) self->endDrag();
    });
    picker->show();
    // The picker needs the keyboard for Escape to reach it.
    picker->activateWindow();
}

bool ColorField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == hex_) {
            if (key->key() == Qt::Key_Escape) {
                // The flag is set before focus is dropped, as that makes commitHex() run. It is
                // cleared again by hand in case no such call came, or the next real edit would be
                // thrown away.
                dropHex_ = true;
                hex_->setText(hexFieldText(currentColor()));
                closePopover();
                hex_->clearFocus();
                dropHex_ = false;
                return true;
            }
        } else if (watched == alpha_) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Committed here directly; losing focus then calls commitAlpha() once more, which
                // finds no difference. Focus stays in the popover, and the key goes no further.
                commitAlpha();
                alpha_->clearFocus();
                content_->setFocus();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                // Closing the popover takes focus from this field, so the flag has to be set first
                // for commitAlpha() to discard the text.
                dropAlpha_ = true;
                alpha_->setText(QString::number(alphaPercent(currentColor())));
                closePopover();
                dropAlpha_ = false;
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovasco::ui::properties
