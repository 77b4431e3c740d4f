/*
 * Edits a fill with a row of type buttons above a sub-editor for the chosen type. A control's
 * handler copies fill_, alters one part and passes the copy to change(), which stores it, brings
 * the widgets in line and then calls onChange; a value from outside comes in through setValue(),
 * which does the same without the call. Widgets are updated by the closures in refreshers_ and
 * rebuilt only when structureKey() gives a new key. The gradient preview only paints, and the
 * video controls report patches that the fill editor merges into its fill.
 */
#include "features/properties/fill_editor.h"

#include "base/numbers.h"
#include "document/colors.h"
#include "features/properties/color_field.h"
#include "features/properties/fill_logic.h"
#include "features/properties/properties_icons.h"
#include "features/properties/number_field.h"
#include "features/properties/section.h"
#include "media/asset_store.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tovasco::ui::properties {

using model::Fill;
using model::FillType;

namespace {

// parseColor gives red, green and blue in 0..255 but alpha in 0..1, and fromRgbF wants 0..1 for
// all four, so alpha alone isn't divided.
QColor qcolor(const QString& color) {
    const model::Rgba c = model::parseColor(color);
    return QColor::fromRgbF(float(c.r / 255), float(c.g / 255), float(c.b / 255), float(c.a));
}

// Indexes start at 0 and the spoken names at 1: index 0 of "Fill" is "Fill stop 1".
QString stopName(const QString& label, size_t index) { return label + " stop " + QString::number(index + 1); }

// The button has no text, so the accessible name is what tells a screen reader its purpose.
Button* iconButton(InspectorIcon icon, const QString& name, const QString& tooltip, QWidget* parent) {
    auto* b = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconXs, parent);
    b->setIcon(inspectorIcon(icon));
    b->setAccessibleName(name);
    new Tooltip(b, tooltip);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- preview

FillPreview::FillPreview(QWidget* parent) : QWidget(parent) {
    setSlot(this, "fill-preview");
    setFixedHeight(20);
}

void FillPreview::setFill(const Fill& fill) {
    // The refreshers call this after any edit of the fill, so an equal fill returns early and
    // saves a repaint.
    if (fill == fill_) return;
    fill_ = fill;
    update();
}

// Paints in layers: white, grey checks, the fill, then the border. The checks show through where a
// colour is partly transparent, and they are all that shows for an image or video fill, which has
// no branch here.
void FillPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the one pixel border on pixel centres, so antialiasing doesn't
    // smear it over two rows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    // The clip to the rounded box holds only until restore(). The border is drawn after it, as the
    // clip would cut away the outer half of the line.
    p.save();
    p.setClipPath(path);
    p.fillRect(box, Qt::white);
    // Squares of 5 pixels, grey where column plus row is odd; the loops run until the squares
    // cover the widget's width and height.
    for (int x = 0; x * 5 < width(); ++x)
        for (int y = 0; y * 5 < height(); ++y)
            if ((x + y) % 2) p.fillRect(QRectF(x * 5, y * 5, 5, 5), QColor("#d4d4d4"));
    // Sorts a copy, so the stored fill keeps its own order; stops at equal offsets stay in list
    // order.
    std::vector<model::GradientStop> stops = fill_.stops;
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    if (fill_.type == FillType::LinearGradient) {
        // The strip shows the gradient along its angle's horizontal run.
        const double rad = (fill_.angle - 90) * M_PI / 180;
        // Angle 90 gives 0 radians and a line from the left edge to the right; angle 0 gives minus
        // a quarter turn, and as y grows downwards the line then runs from bottom to top.
        const QPointF c = box.center();
        const double half = box.width() / 2;
        QLinearGradient g(c - QPointF(std::cos(rad) * half, std::sin(rad) * half),
                          c + QPointF(std::cos(rad) * half, std::sin(rad) * half));
        // QGradient ignores positions outside 0..1, so the clamp keeps such a stop at the nearest
        // end.
        for (const auto& s : stops) g.setColorAt(std::clamp(s.offset, 0.0, 1.0), qcolor(s.color));
        p.fillRect(box, g);
    } else if (fill_.type == FillType::RadialGradient) {
        // The centre is a fraction of the box and the radius a fraction of its longer side: 0.5 on
        // a box 200 wide is 100 pixels. The floor of one pixel keeps a radius of 0 drawable.
        QRadialGradient g(QPointF(box.x() + fill_.center.x * box.width(), box.y() + fill_.center.y * box.height()),
                          std::max(1.0, fill_.radius * std::max(box.width(), box.height())));
        for (const auto& s : stops) g.setColorAt(std::clamp(s.offset, 0.0, 1.0), qcolor(s.color));
        p.fillRect(box, g);
    } else if (fill_.type == FillType::Solid) {
        p.fillRect(box, qcolor(fill_.color));
    }
    p.restore();
    p.setPen(QPen(currentTheme().border, 1));
    p.drawPath(path);
}

// ---------------------------------------------------------------- video trim

VideoTrimControls::VideoTrimControls(const ControlContext& context, const QString& name, QWidget* parent)
    : QWidget(parent), name_(name) {
    // The controls show seconds and percent, while the patches they send carry milliseconds and
    // 0..1. A handler sets one field of the patch and leaves settings_ alone; the new state comes
    // back through setVideo().
    setSlot(this, "video-trim");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    auto* grid = new FieldGrid(this);
    start_ = new NumberField(QStringLiteral("⏱"), this);
    start_->setAriaLabel(name + " start");
    stop_ = new NumberField(QStringLiteral("⏹"), this);
    stop_->setAriaLabel(name + " stop");
    for (NumberField* f : {start_, stop_}) {
        f->setStep(0.1);
        f->setScrubStep(0.02);
        f->setPrecision(2);
        f->setSuffix("s");
        f->setTransactionStore(context.project);
    }
    auto* startBox = new QWidget(this);
    auto* startCol = new QVBoxLayout(startBox);
    startCol->setContentsMargins(0, 0, 0, 0);
    startCol->setSpacing(4);
    startCol->addWidget(new Caption("Start at", startBox));
    startCol->addWidget(start_);
    auto* stopBox = new QWidget(this);
    auto* stopCol = new QVBoxLayout(stopBox);
    stopCol->setContentsMargins(0, 0, 0, 0);
    stopCol->setSpacing(4);
    stopCol->addWidget(new Caption("Stop at", stopBox));
    stopCol->addWidget(stop_);
    grid->add(startBox);
    grid->add(stopBox);
    box->addWidget(grid);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    loop_ = new Button("Loop", ButtonVariant::Outline, ButtonSize::Xs, this);
    loop_->setCheckable(true);
    loop_->setAccessibleName("Loop " + name.toLower());
    toEnd_ = new Button("To end", ButtonVariant::Ghost, ButtonSize::Xs, this);
    toEnd_->setAccessibleName("To end");
    new Tooltip(toEnd_, "Play to the end of the file");
    mute_ = new Button("Mute " + name.toLower(), ButtonVariant::Outline, ButtonSize::Xs, this);
    mute_->setCheckable(true);
    row->addWidget(loop_);
    row->addWidget(toEnd_);
    row->addStretch(1);
    row->addWidget(mute_);
    box->addLayout(row);
    volume_ = new SliderField("%", 0, 100, this);
    volume_->setAriaLabel(name + " volume");
    volume_->setTransactionStore(context.project);
    box->addWidget(new Caption("Volume", this));
    box->addWidget(volume_);

    // Rounded to whole milliseconds: 1.25 s is sent as 1250.
    start_->onChange = [this](double s) {
        model::VideoSettingsPatch p;
        p.trimStartMs = base::roundHalfUp(s * 1000);
        if (onChange) onChange(p);
    };
    stop_->onChange = [this](double s) {
        model::VideoSettingsPatch p;
        p.trimEndMs = std::optional<double>(base::roundHalfUp(s * 1000));
        if (onChange) onChange(p);
    };
    // The new state is the opposite of settings_, not the button's check mark, which Qt has
    // already flipped when clicked() arrives. The next setVideo() sets the mark from the settings.
    // Mute works the same way.
    connect(loop_, &QPushButton::clicked, this, [this] {
        model::VideoSettingsPatch p;
        p.loop = !settings_.loop;
        if (onChange) onChange(p);
    });
    connect(toEnd_, &QPushButton::clicked, this, [this] {
        model::VideoSettingsPatch p;
        // The patch field is set, but to an empty optional: this asks for the end to be cleared,
        // while a field left untouched means no change to it.
        p.trimEndMs = std::optional<double>();
        if (onChange) onChange(p);
    });
    connect(mute_, &QPushButton::clicked, this, [this] {
        model::VideoSettingsPatch p;
        p.muted = !settings_.muted;
        if (onChange) onChange(p);
    });
    volume_->onChange = [this](double v) {
        model::VideoSettingsPatch p;
        p.volume = v / 100;
        if (onChange) onChange(p);
    };
    // Starts in the state without a video, with trim and sound controls disabled. It must come
    // last, since setVideo() uses all the widgets made above.
    setVideo({}, std::nullopt, false);
}

// Brings the controls in line with the settings. An empty duration means the video isn't known,
// which disables both trim fields; the sound controls depend on hasSound alone.
void VideoTrimControls::setVideo(const model::VideoSettings& s, std::optional<double> durationMs, bool hasSound) {
    settings_ = s;
    duration_ = durationMs;
    const bool has = durationMs.has_value();
    const double d = durationMs.value_or(0);
    start_->setEnabled(has);
    stop_->setEnabled(has);
    // The ranges keep at least 250 ms between start and stop. For a 10000 ms video trimmed from
    // 2000 ms, the start may go from 0 to 9.75 s and the stop from 2.25 to 10 s. With a video
    // shorter than 250 ms the max() calls keep an upper bound from falling below its lower one.
    start_->setRange(0, std::max(0.0, (d - 250) / 1000));
    stop_->setRange((s.trimStartMs + 250) / 1000, std::max((s.trimStartMs + 250) / 1000, d / 1000));
    start_->setValue(s.trimStartMs / 1000);
    // Without a set end the field shows the video's full length, and "To end" is hidden because
    // there is nothing to clear.
    stop_->setValue(s.trimEndMs.value_or(d) / 1000);
    loop_->setChecked(s.loop);
    loop_->setText(s.loop ? "Looping" : "Loop");
    toEnd_->setVisible(s.trimEndMs.has_value());
    volume_->setValue(base::roundHalfUp(s.volume * 100));
    volume_->setEnabled(hasSound);
    mute_->setEnabled(hasSound);
    mute_->setChecked(s.muted);
    // Without sound the button's text gives the reason it is disabled, and the accessible name
    // follows the text.
    const QString muteText = !hasSound ? QStringLiteral("No sound in this video")
                                       : (s.muted ? QStringLiteral("Muted") : "Mute " + name_.toLower());
    mute_->setText(muteText);
    mute_->setAccessibleName(muteText);
}

// ---------------------------------------------------------------- fill editor

FillEditor::FillEditor(const ControlContext& context, const QString& label, QWidget* parent)
    : QWidget(parent), context_(context), label_(label) {
    // The first group is an empty placeholder that gives box_ a widget to replace. syncTypes()
    // always wants at least the solid and the two gradient types, so it puts a filled group in its
    // place at once.
    setSlot(this, "fill-editor");
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(8);
    types_ = new ToggleGroup(ToggleGroup::Single, this);
    types_->setVariant(ToggleVariant::Outline);
    types_->setSize(ToggleSize::Sm);
    types_->setSpacing(0);
    types_->setAccessibleName(label + " type");
    box_->addWidget(types_, 0, Qt::AlignLeft);
    connect(types_, &ToggleGroup::valueChanged, this, [this](const QString& v) { chooseType(v); });
    syncTypes();
    syncEditor();
}

void FillEditor::setAllowVideo(bool allow) {
    if (allow == allowVideo_) return;
    allowVideo_ = allow;
    syncTypes();
}

void FillEditor::setAllowImage(bool allow) {
    if (allow == allowImage_) return;
    allowImage_ = allow;
    syncTypes();
}

// Works out which types to offer, remakes the group only if that list differs from the one on
// show, then marks the current type.
void FillEditor::syncTypes() {
    struct Kind {
        FillType type;
        const char* tooltip;
        InspectorIcon icon;
    };
    const Kind kinds[] = {{FillType::Solid, "Solid", InspectorIcon::Solid},
                          {FillType::LinearGradient, "Linear", InspectorIcon::Linear},
                          {FillType::RadialGradient, "Radial", InspectorIcon::Radial},
                          {FillType::Image, "Image", InspectorIcon::Image},
                          {FillType::Video, "Video", InspectorIcon::Video}};
    QStringList wanted;
    for (const Kind& k : kinds) {
        // A type that isn't allowed is still offered while the fill has it, so the group can mark
        // the current type. Once another type is chosen, the next sync takes the button away.
        if (k.type == FillType::Image && !allowImage_ && fill_.type != FillType::Image) continue;
        if (k.type == FillType::Video && !allowVideo_ && fill_.type != FillType::Video) continue;
        wanted << fillTypeValue(k.type);
    }
    QStringList have;
    for (auto* item : types_->items()) have << item->value();
    if (have != wanted) {
        // Remade from scratch: the group has no way to take items away.
        auto* fresh = new ToggleGroup(ToggleGroup::Single, this);
        fresh->setVariant(ToggleVariant::Outline);
        fresh->setSize(ToggleSize::Sm);
        fresh->setSpacing(0);
        fresh->setAccessibleName(label_ + " type");
        for (const Kind& k : kinds) {
            if (!wanted.contains(fillTypeValue(k.type))) continue;
            auto* item = fresh->addItem(fillTypeValue(k.type), QString());
            item->setIcon(inspectorIcon(k.icon));
            item->setIconSize(QSize(14, 14));
            item->setAccessibleName(k.tooltip);
            new Tooltip(item, k.tooltip);
        }
        delete box_->replaceWidget(types_, fresh);  // the old item is ours
        // A child added to a widget already on screen stays hidden until it is shown, so the new
        // group takes over the old one's visibility. While the editor itself is hidden, the group
        // is marked visible and appears with it.
        fresh->setVisible(types_->isVisibleTo(this) || !isVisible());
        types_->hide();
        // Deleted later because this can run inside the old group's own valueChanged signal, by
        // way of chooseType() and change(); deleting it here would destroy the sender during its
        // call.
        types_->deleteLater();
        types_ = fresh;
        // The connection belongs to the group object, so the new group needs its own.
        connect(types_, &ToggleGroup::valueChanged, this, [this](const QString& v) { chooseType(v); });
    }
    types_->setValue(fillTypeValue(fill_.type));
}

// Takes a fill from outside. It doesn't call onChange, so showing a value isn't reported back as
// an edit.
void FillEditor::setValue(const Fill& fill) {
    fill_ = fill;
    syncTypes();
    syncEditor();
}

// The path for edits made in the widgets. An equal fill ends here, so a control that repeats its
// value causes no report. fill_ is set before the syncs because both read it, and onChange comes
// last, so a caller that answers with setValue() finds the widgets already up to date.
void FillEditor::change(const Fill& fill) {
    if (fill == fill_) return;
    fill_ = fill;
    syncTypes();
    syncEditor();
    if (onChange) onChange(fill);
}

void FillEditor::chooseType(const QString& value) {
    if (value.isEmpty()) {
        // Pressing the chosen type again keeps it.
        types_->setValue(fillTypeValue(fill_.type));
        return;
    }
    // The first image and the first video are handed to convertFill() as candidates for a media
    // fill. Their ids stay empty without an asset store or when the list is empty.
    QString firstImage, firstVideo;
    if (context_.assets) {
        if (!context_.assets->assets().empty()) firstImage = context_.assets->assets().front()->id;
        if (!context_.assets->videoAssets().empty()) firstVideo = context_.assets->videoAssets().front()->id;
    }
    change(convertFill(fill_, fillTypeOfValue(value), firstImage, firstVideo));
}

// Names what the built widgets depend on: the type, the number of gradient stops, and for media
// the id and name of the assets listed. A linear gradient with three stops gives its type text and
// ":3". Colours, offsets and angles are left out on purpose, because a new key replaces the
// widgets and would end a drag or typing in progress. Anything new that a builder reads only once
// belongs in this key.
QString FillEditor::structureKey() const {
    QString key = fillTypeValue(fill_.type);
    if (fill_.isGradient()) key += ":" + QString::number(fill_.stops.size());
    if (fill_.isMedia() && context_.assets) {
        if (fill_.type == FillType::Image)
            for (const auto& a : context_.assets->assets()) key += ":" + a->id + "=" + a->name;
        else
            for (const auto& a : context_.assets->videoAssets()) key += ":" + a->id + "=" + a->name;
    }
    return key;
}

void FillEditor::syncEditor() {
    const QString key = structureKey();
    if (editor_ && key == builtKey_) {
        // With the same key the widgets stay and only take new values. A refresher must not lead
        // to a new structure, as a rebuild would clear this list while it is being walked.
        for (auto& refresh : refreshers_) refresh(fill_);
        return;
    }
    if (editor_) {
        editor_->hide();
        // Deleted later, since the rebuild may have been started by a button inside this widget,
        // such as the one that removes a stop, whose click handler is still running.
        editor_->deleteLater();
    }
    // The closures hold plain pointers to the old widgets, so they must go before those widgets
    // are deleted.
    refreshers_.clear();
    // The builders use editor_ as parent and add to its layout, so both must exist before the
    // switch.
    editor_ = new QWidget(this);
    auto* box = new QVBoxLayout(editor_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    box_->addWidget(editor_);
    builtKey_ = key;
    switch (fill_.type) {
    case FillType::Solid: buildSolid(); break;
    case FillType::LinearGradient: buildLinear(); break;
    case FillType::RadialGradient: buildRadial(); break;
    case FillType::Image: buildPicture(false); break;
    case FillType::Video: buildPicture(true); break;
    }
    // The builders create the controls and register refreshers; this first run is what fills in
    // their values.
    for (auto& refresh : refreshers_) refresh(fill_);
    editor_->show();
}

// The handler changes a copy of the whole fill, so the parts that a solid colour doesn't use are
// kept.
void FillEditor::buildSolid() {
    auto* color = new ColorField(context_, editor_);
    color->setAriaLabel(label_ + " color");
    color->onChange = [this](const QString& c) {
        Fill f = fill_;
        f.color = c;
        change(f);
    };
    editor_->layout()->addWidget(color);
    refreshers_.push_back([color](const Fill& f) { color->setValue(f.color); });
}

void FillEditor::buildLinear() {
    auto* preview = new FillPreview(editor_);
    editor_->layout()->addWidget(preview);
    refreshers_.push_back([preview](const Fill& f) { preview->setFill(f); });
    auto* angle = new NumberField(QStringLiteral("∠"), editor_);
    angle->setSuffix(QStringLiteral("°"));
    // The range goes beyond one turn, so a value can run past 0 or 360. storedGradientAngle()
    // settles what is kept, and the refresher then shows that angle in the field.
    angle->setRange(-360, 720);
    angle->setTransactionStore(context_.project);
    angle->setFixedWidth(96);
    angle->onChange = [this](double a) {
        Fill f = fill_;
        f.angle = storedGradientAngle(a);
        change(f);
    };
    editor_->layout()->addWidget(angle);
    refreshers_.push_back([angle](const Fill& f) { angle->setValue(f.angle); });
    buildStops(true);
}

// Centre and radius are fractions in 0..1, as in the preview. The three fields share one handler,
// told apart by a number: 0 sets x, 1 sets y and 2 the radius.
void FillEditor::buildRadial() {
    auto* preview = new FillPreview(editor_);
    editor_->layout()->addWidget(preview);
    refreshers_.push_back([preview](const Fill& f) { preview->setFill(f); });
    auto* row = new QWidget(editor_);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    struct Part {
        const char* label;
        const char* name;
        int which;
    };
    for (const Part& part : {Part{"X", " radial center X", 0}, Part{"Y", " radial center Y", 1},
                             Part{"Radius", " radial radius", 2}}) {
        auto* field = new NumberField(part.label, row);
        field->setAriaLabel(label_ + part.name);
        field->setRange(0, 1);
        field->setStep(0.01);
        field->setPrecision(2);
        field->setTransactionStore(context_.project);
        // Copied out of the loop's element because the closures outlive the array that the loop
        // walks.
        const int which = part.which;
        field->onChange = [this, which](double v) {
            Fill f = fill_;
            v = std::clamp(v, 0.0, 1.0);
            if (which == 0) f.center.x = v;
            else if (which == 1) f.center.y = v;
            else f.radius = v;
            change(f);
        };
        refreshers_.push_back([field, which](const Fill& f) {
            field->setValue(which == 0 ? f.center.x : which == 1 ? f.center.y : f.radius);
        });
        h->addWidget(field, 1);
    }
    editor_->layout()->addWidget(row);
    buildStops(false);
}

// Makes one row per stop, bound to its index in the list. Rows follow list order, not offset, so
// moving a stop past another doesn't swap rows. Without `editable`, as for radial gradients, stops
// can be recoloured and moved but not added or removed.
void FillEditor::buildStops(bool editable) {
    auto* list = new QWidget(editor_);
    list->setAccessibleName(label_ + " gradient stops");
    setSlot(list, "gradient-stops");
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (size_t i = 0; i < fill_.stops.size(); ++i) {
        auto* row = new QWidget(list);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* color = new ColorField(context_, row);
        color->setAriaLabel(stopName(label_, i) + " color");
        color->onChange = [this, i](const QString& c) {
            // Rows of an earlier build live until their deferred deletion and may still report a
            // value. After a cut from three stops to two, index 2 is past the end and is ignored.
            if (i >= fill_.stops.size()) return;
            Fill f = fill_;
            f.stops[i].color = c;
            change(f);
        };
        auto* position = new NumberField("%", row);
        position->setAriaLabel(stopName(label_, i) + " position");
        position->setRange(0, 100);
        position->setFixedWidth(72);
        position->setTransactionStore(context_.project);
        position->onChange = [this, i](double v) {
            if (i >= fill_.stops.size()) return;
            Fill f = fill_;
            // The field shows percent and the fill stores a fraction: 25 becomes 0.25, and the
            // refresher multiplies by 100 again.
            f.stops[i].offset = v / 100;
            change(f);
        };
        h->addWidget(color, 1);
        h->addWidget(position);
        refreshers_.push_back([color, position, i](const Fill& f) {
            if (i >= f.stops.size()) return;
            color->setValue(f.stops[i].color);
            position->setValue(f.stops[i].offset * 100);
        });
        if (editable) {
            auto* remove = iconButton(InspectorIcon::Minus, "Remove " + stopName(label_.toLower(), i),
                                      "Remove color stop", row);
            // Set once per build, which is enough because the number of stops is part of the
            // structure key. The handler checks the count again before it erases.
            remove->setEnabled(fill_.stops.size() > kMinGradientStops);
            connect(remove, &QPushButton::clicked, this, [this, i] {
                if (fill_.stops.size() <= kMinGradientStops || i >= fill_.stops.size()) return;
                Fill f = fill_;
                f.stops.erase(f.stops.begin() + static_cast<std::ptrdiff_t>(i));
                change(f);
            });
            h->addWidget(remove);
        }
        rows->addWidget(row);
    }
    editor_->layout()->addWidget(list);
    if (editable) {
        auto* add = new Button("Add color stop", ButtonVariant::Outline, ButtonSize::Xs, editor_);
        add->setIcon(inspectorIcon(InspectorIcon::Plus));
        add->setAccessibleName("Add color stop");
        new Tooltip(add, "Up to 4 color stops");
        add->setEnabled(fill_.stops.size() < kMaxGradientStops);
        connect(add, &QPushButton::clicked, this, [this] {
            Fill f = fill_;
            // addGradientStop() gets the full list and returns the new one. The longer list
            // changes the key, so change() rebuilds the rows and this button's enabled state.
            f.stops = addGradientStop(f.stops);
            change(f);
        });
        editor_->layout()->addWidget(add);
    }
}

// Serves both media types: a choice from the imported assets and the fit, and for video also a
// summary line and the trim controls.
void FillEditor::buildPicture(bool video) {
    auto* layout = editor_->layout();
    layout->addWidget(new Caption("Choose from media", editor_));
    auto* select = new Select(editor_);
    select->setAccessibleName(label_ + (video ? " video" : " image"));
    bool any = false;
    if (context_.assets) {
        if (video) {
            any = !context_.assets->videoAssets().empty();
            // The first item has an empty id and acts as the prompt; its text depends on whether
            // there is anything to choose.
            select->addItem(any ? QStringLiteral("Choose a video…") : QStringLiteral("Import a video in Media"), "");
            for (const auto& a : context_.assets->videoAssets()) select->addItem(a->name, a->id);
        } else {
            any = !context_.assets->assets().empty();
            select->addItem(any ? QStringLiteral("Choose an image…") : QStringLiteral("Import an image in Media"), "");
            for (const auto& a : context_.assets->assets()) select->addItem(a->name, a->id);
        }
    } else {
        select->addItem(video ? QStringLiteral("Import a video in Media") : QStringLiteral("Import an image in Media"),
                        "");
    }
    connect(select, &Select::valueChanged, this, [this, video](const QString& id) {
        // Picking the prompt isn't a choice, so the fill keeps its asset.
        if (id.isEmpty()) return;
        Fill f = fill_;
        f.assetId = id;
        if (video) {
            // Trim points belong to the previous video, so a newly chosen one starts at 0 with no
            // set end. Loop, volume and mute carry over.
            f.trimStartMs = 0;
            f.trimEndMs.reset();
        }
        change(f);
    });
    layout->addWidget(select);
    refreshers_.push_back([select](const Fill& f) {
        select->setValue(f.assetId);
        // If the select doesn't take the id, for example because the asset is no longer listed, it
        // goes back to the prompt.
        if (select->value() != f.assetId || f.assetId.isEmpty()) select->setValue("");
    });
    HintText* summary = nullptr;
    if (video) {
        summary = new HintText(QString(), editor_);
        layout->addWidget(summary);
    }
    auto* fit = new ToggleGroup(ToggleGroup::Single, editor_);
    fit->setVariant(ToggleVariant::Outline);
    fit->setSize(ToggleSize::Sm);
    fit->setSpacing(0);
    fit->setAccessibleName(label_ + (video ? " video fit" : " image fit"));
    fit->addItem("cover", "Fill box")->setAccessibleName("Fill box");
    fit->addItem("contain", video ? "Fit whole video" : "Fit whole image")
        ->setAccessibleName(video ? "Fit whole video" : "Fit whole image");
    connect(fit, &ToggleGroup::valueChanged, this, [this, fit](const QString& v) {
        // Pressing the chosen fit again gives an empty value; the old fit is marked again and
        // nothing is reported.
        if (v.isEmpty()) {
            fit->setValue(fill_.fit);
            return;
        }
        Fill f = fill_;
        f.fit = v;
        change(f);
    });
    layout->addWidget(fit);
    // Any stored text other than "contain" is shown as "cover".
    refreshers_.push_back([fit](const Fill& f) { fit->setValue(f.fit == "contain" ? "contain" : "cover"); });
    if (!video) return;
    auto* trim = new VideoTrimControls(context_, label_ + " video", editor_);
    layout->addWidget(trim);
    // Gives no duration without an asset store, without an id, or when the store doesn't find the
    // video.
    auto durationOf = [this](const QString& id) -> std::optional<double> {
        if (!context_.assets || id.isEmpty()) return std::nullopt;
        if (auto a = context_.assets->getVideoAsset(id)) return a->durationMs;
        return std::nullopt;
    };
    // Lays the patch over the fill's present settings, normalises the result and writes all five
    // values back. Normalising after the merge lets it judge start and end together, against the
    // video's duration when that is known.
    trim->onChange = [this, durationOf](const model::VideoSettingsPatch& patch) {
        Fill f = fill_;
        model::VideoSettings s = model::videoSettingsOf(f);
        if (patch.trimStartMs) s.trimStartMs = *patch.trimStartMs;
        if (patch.trimEndMs) s.trimEndMs = *patch.trimEndMs;
        if (patch.loop) s.loop = *patch.loop;
        if (patch.volume) s.volume = *patch.volume;
        if (patch.muted) s.muted = *patch.muted;
        s = model::normalizeVideoSettings(s, durationOf(f.assetId));
        f.trimStartMs = s.trimStartMs;
        f.trimEndMs = s.trimEndMs;
        f.loop = s.loop;
        f.volume = s.volume;
        f.muted = s.muted;
        change(f);
    };
    // Looks the asset up on each refresh, because choosing another video leaves the structure key
    // as it is and these widgets stay. Sound counts as present only if the asset has audio, and
    // the summary is hidden while the duration is unknown.
    refreshers_.push_back([this, trim, summary, durationOf](const Fill& f) {
        const auto duration = durationOf(f.assetId);
        bool sound = false;
        if (duration && context_.assets)
            if (auto a = context_.assets->getVideoAsset(f.assetId)) sound = a->audio != nullptr;
        trim->setVideo(model::videoSettingsOf(f), duration, sound);
        summary->setVisible(duration.has_value());
        if (duration) summary->setText(model::describeVideoWindow(model::videoSettingsOf(f), *duration));
    });
}

}  // namespace tovasco::ui::properties
