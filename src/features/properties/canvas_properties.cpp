/*
 * Builds the panel for the canvas size and the active frame, and keeps its fields in step with the
 * document. The constructor makes the sections from top to bottom, and refresh() then copies the
 * document's values into them. Edits travel the other way: a field's callback turns its value into
 * document units and passes it to a model command. Canvas sizes take a longer path through
 * requestSize(), which resizes at once or opens a question when layers would be affected. A scrub
 * over layers parks its size in scrubbedSize_ until the mouse is released, and question_ holds the
 * dialog that is open.
 */
#include "features/properties/canvas_properties.h"

#include "base/numbers.h"
#include "document/canvas_resize.h"
#include "document/factories.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/animation/easing_picker.h"
#include "features/properties/fill_editor.h"
#include "features/properties/properties_logic.h"
#include "features/properties/number_field.h"
#include "render/camera.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

// ---------------------------------------------------------------- hinted items

void HintedItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The tool tip text doubles as the hint; a row without one is drawn like an ordinary item.
    const QString hint = index.data(Qt::ToolTipRole).toString();
    if (hint.isEmpty()) return SelectItemDelegate::paint(painter, option, index);
    // The label in the upper part of the row, the hint under it.
    QStyleOptionViewItem top = option;
    // Pairs with the 16 px that sizeHint() adds: a 28 px row grows to 44, the label keeps the
    // upper 30, and the hint sits at the bottom.
    top.rect.setHeight(option.rect.height() - 14);
    SelectItemDelegate::paint(painter, top, index);
    painter->save();
    QFont f = option.font;
    f.setPixelSize(11);
    painter->setFont(f);
    painter->setPen(currentTheme().mutedForeground);
    // The text area starts 12 px from the left and stops 28 px before the right edge. Together
    // that is the 40 px taken off the elision width, so a long hint ends in an ellipsis inside the
    // area.
    painter->drawText(option.rect.adjusted(12, 0, -28, -4), Qt::AlignBottom | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(hint, Qt::ElideRight, option.rect.width() - 40));
    painter->restore();
}

QSize HintedItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = SelectItemDelegate::sizeHint(option, index);
    // The condition has to match the one in paint(), or a hint would be drawn in a row with no
    // room for it.
    if (!index.data(Qt::ToolTipRole).toString().isEmpty()) s.setHeight(s.height() + 16);
    return s;
}

// ---------------------------------------------------------------- canvas and frame

CanvasFrameInspector::CanvasFrameInspector(const InspectorEnv& env, QWidget* parent) : QWidget(parent), env_(env) {
    // env_ is a reference, so the environment must outlive this widget. The builders add their
    // sections to box_ in the order they appear, and refresh() comes last because it writes to
    // fields that all of them create.
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    buildCanvas();
    buildFrame();
    buildCamera();
    transition_ = new PropertiesSection("Transition", env_.controls().storage, this);
    // The section starts out empty; transitionSlot() hands this layout out to be filled.
    transitionSlot_ = transition_->body();
    box_->addWidget(transition_);
    box_->addStretch(1);
    refresh();
}

void CanvasFrameInspector::buildCanvas() {
    auto* s = new PropertiesSection("Canvas", env_.controls().storage, this);
    s->body()->addWidget(new Caption("Size", s));
    preset_ = new Select(s);
    preset_->setAccessibleName("Canvas size preset");
    preset_->setItemDelegate(new HintedItemDelegate(preset_));
    preset_->setPlaceholder("Custom");
    // Needed to disable a single row below; the cast gives null if the select uses another kind of
    // model, and that step is then skipped.
    auto* items = qobject_cast<QStandardItemModel*>(preset_->model());
    for (const auto& p : model::canvasPresets()) {
        preset_->addItem(p.label, p.id);
        const QString hint = QString::number(p.width) + QStringLiteral(" × ") + QString::number(p.height) +
                             QStringLiteral(" · ") + p.hint;
        preset_->setItemData(preset_->count() - 1, hint, Qt::ToolTipRole);
    }
    preset_->addItem("Custom (type a size below)", "custom");
    // The last row only explains where to type a size, so it can't be chosen.
    if (items)
        if (QStandardItem* custom = items->item(preset_->count() - 1)) custom->setEnabled(false);
    // An id without a preset asks for nothing. A found one passes its id along, so the canvas can
    // remember which preset it came from.
    connect(preset_, &Select::valueChanged, this, [this](const QString& id) {
        const auto* p = model::findCanvasPreset(id);
        if (!p) return;
        requestSize(p->width, p->height, p->id);
    });
    s->body()->addWidget(preset_);
    auto* grid = new FieldGrid(s);
    width_ = new NumberField("W", grid);
    width_->setAriaLabel("Canvas width");
    height_ = new NumberField("H", grid);
    height_->setAriaLabel("Canvas height");
    for (NumberField* f : {width_, height_}) f->setRange(model::minCanvasSide, model::maxCanvasSide);
    // The other side is read from the document when the edit happens, not when the field is built.
    // Typing W 1080 on a canvas of 1920 × 1920 asks for 1080 × 1920.
    width_->onChange = [this](double w) { sizeTyped(width_, w, env_.store().project()->canvas.height); };
    height_->onChange = [this](double h) { sizeTyped(height_, env_.store().project()->canvas.width, h); };
    for (NumberField* f : {width_, height_}) {
        // A scrub over a canvas without layers resizes as it goes, in one
        // step; over layers it asks once, when released.
        f->setTransactionStore(&env_.store());
        // The parked size is taken out before anything else happens, so it can't leak into the
        // next scrub. A cancelled scrub, or one that parked nothing, goes to refresh(), which puts
        // the document's size back into the fields.
        f->onScrubEnded = [this](bool released) {
            const std::optional<model::CanvasSize> size = std::exchange(scrubbedSize_, std::nullopt);
            if (released && size) requestSize(size->width, size->height, std::nullopt);
            else refresh();
        };
    }
    grid->add(width_);
    grid->add(height_);
    s->body()->addWidget(grid);
    s->body()->addWidget(new HintText("Every frame in the project uses this size.", s));
    box_->addWidget(s);
}

namespace {
// A resize over layers asks what happens to them.
bool hasLayers(const model::Project& project) {
    // One frame with a layer is enough, whether or not it is the active one, because a resize
    // applies to the whole project.
    return std::any_of(project.frames.begin(), project.frames.end(),
                       [](const model::FramePtr& f) { return !f->layers.empty(); });
}
}  // namespace

void CanvasFrameInspector::sizeTyped(NumberField* field, double width, double height) {
    const auto project = env_.store().project();
    const bool anyLayers = hasLayers(*project);
    // Asking here would open the question at each step of the drag. The document stays untouched
    // for now, so a cancelled scrub leaves nothing to take back.
    if (field->isScrubbing() && anyLayers) {
        scrubbedSize_ = model::CanvasSize{model::clampCanvasSide(width), model::clampCanvasSide(height), std::nullopt};
        return;
    }
    requestSize(width, height, std::nullopt);
}

void CanvasFrameInspector::requestSize(double width, double height, std::optional<QString> presetId) {
    const auto project = env_.store().project();
    // Typed and preset sizes meet here, so this clamp covers them all; a size parked by
    // sizeTyped() passes through it a second time unchanged.
    const model::CanvasSize size{model::clampCanvasSide(width), model::clampCanvasSide(height), presetId};
    const bool sameSize = size.width == project->canvas.width && size.height == project->canvas.height;
    const bool anyLayers = hasLayers(*project);
    // An unchanged size still goes to the command, since the request may differ from the canvas in
    // its preset id alone. With no layers there is nothing to ask about, and "keep" has nothing to
    // act on.
    if (sameSize || !anyLayers) {
        model::resizeCanvas(env_.store(), size, "keep");
        refresh();
        return;
    }
    // A newer request replaces the question still open. question_ is a QPointer, so it reads as
    // null once the dialog is gone.
    if (question_) question_->close();
    auto* q = new AlertDialogContent(window());
    // Closing has to delete the dialog, because its destroyed signal is what brings the fields up
    // to date below.
    q->setAttribute(Qt::WA_DeleteOnClose);
    q->setTitle(resizeQuestionTitle(size.width, size.height));
    q->setDescription("Choose what happens to the layers in all frames.");
    const std::pair<const char*, const char*> modes[] = {
        {"Keep layer sizes", "keep"}, {"Scale content to fit", "scale"}, {"Smart resize", "smart"}};
    q->cancel();
    for (const auto& [label, mode] : modes) {
        auto* b = new Button(label, mode == std::string("smart") ? ButtonVariant::Default : ButtonVariant::Outline,
                             ButtonSize::Default, q);
        b->setAccessibleName(label);
        q->footer()->addButton(b);
        // The handler runs long after this loop, so it takes its own copies of the mode and the
        // size.
        const QString m = mode;
        connect(b, &QPushButton::clicked, this, [this, q, size, m] {
            // The resize comes before the close, so the refresh that follows the dialog's
            // destruction already reads the new size.
            model::resizeCanvas(env_.store(), size, m);
            q->close();
        });
    }
    // This covers a choice and a dismissal alike: after a dismissal the fields go back to the
    // unchanged canvas. With this widget as context, the connection ends if the panel is destroyed
    // first.
    connect(q, &QObject::destroyed, this, [this] { refresh(); });
    question_ = q;
    q->dialog()->setOpen(true);
    // The fields show the canvas as it is until a choice is made.
    refresh();
}

void CanvasFrameInspector::buildFrame() {
    frameSection_ = new PropertiesSection("Frame", env_.controls().storage, this);
    duration_ = new NumberField(QStringLiteral("⏱"), frameSection_);
    duration_->setAriaLabel("Frame duration");
    // In seconds; the document keeps milliseconds, so the callback converts before calling the
    // command.
    duration_->setRange(0.1, 60);
    duration_->setStep(0.1);
    duration_->setScrubStep(0.05);
    duration_->setPrecision(1);
    duration_->setSuffix("s");
    duration_->setTransactionStore(env_.controls().project);
    duration_->onChange = [this](double s) {
        model::setActiveFrameDuration(env_.store(), env_.ui(), frameDurationMsFromSeconds(s));
    };
    frameSection_->body()->addWidget(new Caption("Duration", frameSection_));
    frameSection_->body()->addWidget(duration_);
    frameSection_->body()->addWidget(new Caption("Background", frameSection_));
    background_ = new FillEditor(env_.controls(), "Background", frameSection_);
    background_->setAllowVideo(true);
    background_->onChange = [this](const model::Fill& f) {
        model::updateActiveFrame(env_.store(), env_.ui(), [&](model::Frame& frame) { frame.background = f; });
    };
    frameSection_->body()->addWidget(background_);
    frameSection_->body()->addWidget(new HintText(
        "MP4 and GIF use a white background. WebM transparency is available where VP9 alpha encoding is supported.",
        frameSection_));
    box_->addWidget(frameSection_);
}

void CanvasFrameInspector::buildCamera() {
    camera_ = new PropertiesSection("Camera", env_.controls().storage, this);
    camera_->body()->addWidget(new Caption("Move", camera_));
    cameraMove_ = new Select(camera_);
    cameraMove_->setAccessibleName("Camera move");
    cameraMove_->setItemDelegate(new HintedItemDelegate(cameraMove_));
    // "none" exists only in this select. The handler turns it into a null string, and
    // refreshCamera() shows it for a frame that has no camera.
    cameraMove_->addItem("No camera move", "none");
    for (const auto& p : engine::cameraPresets()) {
        cameraMove_->addItem(p.label, p.id);
        cameraMove_->setItemData(cameraMove_->count() - 1, p.hint, Qt::ToolTipRole);
    }
    connect(cameraMove_, &Select::valueChanged, this, [this](const QString& id) {
        const auto frame = env_.activeFrame();
        if (!frame) return;
        model::setFrameCamera(env_.store(), frame->id, cameraAfterChoice(*frame, id == "none" ? QString() : id));
    });
    camera_->body()->addWidget(cameraMove_);
    cameraFields_ = new QWidget(camera_);
    auto* fields = new QVBoxLayout(cameraFields_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    fields->addWidget(new Caption("Strength", cameraFields_));
    // The slider works in whole percent while the move stores a fraction, so 20 on the slider is
    // saved as 0.2.
    strength_ = new SliderField("%", 5, 50, cameraFields_);
    strength_->setAriaLabel("Camera strength");
    strength_->setTransactionStore(env_.controls().project);
    fields->addWidget(strength_);
    auto* grid = new FieldGrid(cameraFields_);
    cameraStart_ = new NumberField("Start", grid);
    cameraStart_->setAriaLabel("Camera start");
    cameraLength_ = new NumberField("Length", grid);
    cameraLength_->setAriaLabel("Camera length");
    for (NumberField* f : {cameraStart_, cameraLength_}) {
        f->setStep(0.1);
        f->setPrecision(1);
        f->setSuffix("s");
        f->setTransactionStore(env_.controls().project);
    }
    grid->add(cameraStart_);
    grid->add(cameraLength_);
    fields->addWidget(grid);
    fields->addWidget(new Caption("Easing", cameraFields_));
    cameraEasing_ = new animation::EasingPicker("Camera", env_.controls().project, true, cameraFields_);
    fields->addWidget(cameraEasing_);
    fields->addWidget(new HintText(
        "The dashed outline on the canvas shows what the camera sees. Play the frame to watch it move.", cameraFields_));
    camera_->body()->addWidget(cameraFields_);
    // Shared by the four camera fields: it copies the active frame's move, lets the caller alter
    // one value, and sends the whole move back as one command. Without a frame or a camera it does
    // nothing. The handlers capture it by value because this local is gone when buildCamera()
    // returns.
    auto change = [this](const std::function<void(model::CameraMove&)>& fn) {
        const auto frame = env_.activeFrame();
        if (!frame || !frame->camera) return;
        model::CameraMove move = *frame->camera;
        fn(move);
        model::setFrameCamera(env_.store(), frame->id, move);
    };
    strength_->onChange = [change](double v) { change([&](model::CameraMove& m) { m.strength = v / 100; }); };
    cameraStart_->onChange = [change](double s) {
        // Seconds become whole milliseconds: 1.2 is stored as 1200.
        change([&](model::CameraMove& m) { m.startMs = base::roundHalfUp(s * 1000); });
    };
    cameraLength_->onChange = [change](double s) {
        change([&](model::CameraMove& m) { m.durationMs = base::roundHalfUp(s * 1000); });
    };
    cameraEasing_->onChange = [change](const model::Easing& e) {
        change([&](model::CameraMove& m) { m.easing = e; });
    };
    box_->addWidget(camera_);
}

void CanvasFrameInspector::refreshCamera(const model::Frame& frame) {
    cameraMove_->setValue(frame.camera ? frame.camera->preset : QStringLiteral("none"));
    // Hidden fields keep the values of the last camera shown; they are overwritten before they
    // matter again, as the code below runs whenever a camera exists.
    cameraFields_->setVisible(frame.camera.has_value());
    if (!frame.camera) return;
    const double length = frame.durationMs / 1000;
    // Rounding clears the float residue: 0.07 * 100 gives 7.000000000000001, which is shown as 7.
    strength_->setValue(base::roundHalfUp(frame.camera->strength * 100));
    // The limits follow the frame's length and are set before the value, so a value is not held
    // against the limits of the frame shown earlier. A frame of 3000 ms allows a start from 0 to 3
    // s.
    cameraStart_->setRange(0, length);
    cameraStart_->setValue(frame.camera->startMs / 1000);
    cameraLength_->setRange(0.1, length);
    cameraLength_->setValue(frame.camera->durationMs / 1000);
    cameraEasing_->setValue(frame.camera->easing);
}

void CanvasFrameInspector::refresh() {
    const auto project = env_.store().project();
    if (!project) return;
    const auto& canvas = project->canvas;
    // A canvas without a preset id, or with one that is no longer found, gives an empty value, for
    // which the select has its "Custom" placeholder.
    const auto* preset = canvas.presetId ? model::findCanvasPreset(*canvas.presetId) : nullptr;
    preset_->setValue(preset ? preset->id : QString());
    width_->setValue(canvas.width);
    height_->setValue(canvas.height);
    const auto frame = env_.activeFrame();
    // The canvas fields are already up to date here; with no active frame the frame and camera
    // fields stay as they were.
    if (!frame) return;
    // The title is given when a section is built, so a new name means a new section. frameTitle_
    // starts empty, so the first named frame also replaces the initial "Frame" section.
    if (frame->name != frameTitle_) {
        // The section keeps its state under the frame's name.
        frameTitle_ = frame->name;
        auto* renamed = new PropertiesSection(frame->name, env_.controls().storage, this);
        // Moves the existing fields over in their order instead of rebuilding them, so duration_
        // and background_ stay valid. takeAt() gives up ownership of the layout item, which is why
        // it is deleted here.
        while (QLayoutItem* item = frameSection_->body()->takeAt(0)) {
            if (QWidget* w = item->widget()) renamed->body()->addWidget(w);
            delete item;
        }
        // Replacing in place keeps the section between Canvas and Camera.
        delete box_->replaceWidget(frameSection_, renamed);  // the old item is ours
        // deleteLater() waits for the event loop, so the emptied section is hidden at once to keep
        // it from showing until then.
        frameSection_->hide();
        frameSection_->deleteLater();
        frameSection_ = renamed;
        renamed->show();
    }
    duration_->setValue(frame->durationMs / 1000);
    background_->setValue(frame->background);
    refreshCamera(*frame);
}

}  // namespace tovasco::ui::properties
