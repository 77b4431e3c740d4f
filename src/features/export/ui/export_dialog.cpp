/*
 * Runs two dialogs on the window's thread, one exporting the project and one saving a resized
 * copy, and keeps both in step with the editor's record of open dialogs. Controls of the export
 * form only edit a settings record; the form is then thrown away and built anew from it, so no
 * state lives in its widgets. Codec probes, exports and copies run on each dialog's own thread
 * pool with copied inputs, and post their results back through the application object. Results
 * that come back find the dialog through a guarded pointer, as it may be gone by then. A dialog
 * refuses to close while its export or copy is running.
 */
#include "features/export/ui/export_dialog.h"

#include "animation/timeline.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "features/export/batch_export.h"
#include "features/export/gif_encoder.h"
#include "features/export/save_export.h"
#include "features/export/ui/spreadsheet_panel.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "render/playback_clock.h"
#include "shell/dialogs.h"
#include "shell/editor.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"

#include "base/numbers.h"
#include "shell/primitives/glyphs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tovasco::ui {

using namespace engine;

namespace {

// The colour is read from the theme once, when the label is made. Labels inside the export form
// follow a later theme because rebuild() makes them again.
QLabel* mutedLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("muted", true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    label->setPalette(pal);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    return label;
}

QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setWeight(QFont::Medium);
    label->setFont(f);
    return label;
}

// The tone is also set as a property and as the accessible description, so an error can be told
// from a plain note without seeing its colours.
QWidget* noteWidget(const DialogNote& note) {
    auto* label = new QLabel(note.text);
    label->setWordWrap(true);
    label->setAccessibleName(note.text);
    label->setAccessibleDescription(note.tone == DialogNote::Tone::Error ? "alert" : "note");
    label->setProperty("slot", "dialog-note");
    label->setProperty("tone", note.tone == DialogNote::Tone::Error ? "error" : "info");
    const ThemeVariables& t = currentTheme();
    const QColor fg = note.tone == DialogNote::Tone::Error ? t.destructive : t.mutedForeground;
    QColor bg = note.tone == DialogNote::Tone::Error ? t.destructive : t.muted;
    // Text and background of an error share one colour, so the background is thinned to a tenth to
    // keep the text readable.
    if (note.tone == DialogNote::Tone::Error) bg.setAlphaF(0.1);
    // HexArgb keeps that alpha in the style sheet; the default form of name() would drop it and
    // give a solid background.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; "
                                        "padding: 8px 10px; font-size: 12px; }")
                             .arg(fg.name(), bg.name(QColor::HexArgb), t.border.name())
                             .arg(t.radius));
    return label;
}

// A row of toggle buttons (up to four choices) or a select, under its label.
struct Choice {
    // The key that is handed to onChange and compared with the current value; `text` is only
    // shown.
    QString value;
    QString text;
};
// Five or more options give a select, fewer give toggle buttons; `detail` appears at the right end
// of the label's line. In both cases the starting value is set before the signal is connected, so
// building the control can't reach onChange. Without that order a rebuild could count as a change
// by the user and ask for another rebuild.
QWidget* optionGroup(const QString& label, const std::vector<Choice>& options, const QString& value,
                     std::function<void(const QString&)> onChange, const QString& detail = QString()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->addWidget(fieldLabel(label));
    head->addStretch(1);
    if (!detail.isEmpty()) {
        QLabel* side = mutedLabel(detail);
        side->setWordWrap(false);
        head->addWidget(side);
    }
    column->addLayout(head);
    if (options.size() > 4) {
        auto* select = new Select;
        select->setAccessibleName(label);
        for (const Choice& c : options) select->addItem(c.text, c.value);
        select->setValue(value);
        QObject::connect(select, &Select::valueChanged, select, [onChange](const QString& v) { onChange(v); });
        column->addWidget(select);
    } else {
        auto* group = new ToggleGroup(ToggleGroup::Single);
        group->setVariant(ToggleVariant::Outline);
        group->setSize(ToggleSize::Sm);
        group->setSpacing(0);
        group->setAccessibleName(label);
        for (const Choice& c : options) group->addItem(c.value, c.text)->setAccessibleName(c.text);
        group->setValue(value);
        QObject::connect(group, &ToggleGroup::valueChanged, group, [group, value, onChange](const QString& v) {
            // The captured `value` is still the current one here: an accepted choice goes through
            // change(), which replaces this group with a new one holding the new value.
            if (v.isEmpty()) group->setValue(value);  // a single choice can't be unticked
            else onChange(v);
        });
        column->addWidget(group);
    }
    return box;
}

// The box is ticked before the signal is connected, so showing a setting that is already on
// doesn't call onChange.
QCheckBox* checkBox(const QString& text, bool on, std::function<void(bool)> onChange) {
    auto* box = new QCheckBox(text);
    box->setAccessibleName(text);
    box->setChecked(on);
    QObject::connect(box, &QCheckBox::toggled, box, [onChange](bool v) { onChange(v); });
    return box;
}

QString numberText(double v) { return base::formatNumberQ(v); }

// The rows of the "Copy size" list: the name, and below it the size and hint.
constexpr int kRowTitleRole = Qt::UserRole + 60;
// Both roles stay clear of Qt::UserRole itself, where a select item keeps its value; buildForm()
// reads the value from there.
constexpr int kRowDetailRole = Qt::UserRole + 61;
// Draws rows that carry a title role in two lines and leaves other rows to the base delegate.
// paint() and sizeHint() use the same margins and the same 11 px font, so a change in one must be
// made in the other.
class TwoLineItemDelegate final : public SelectItemDelegate {
public:
    using SelectItemDelegate::SelectItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString title = index.data(kRowTitleRole).toString();
        if (title.isEmpty()) return SelectItemDelegate::paint(painter, option, index);
        const ThemeVariables& theme = currentTheme();
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        if (hot) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme.accent);
            painter->drawRoundedRect(QRectF(r), 4, 4);
        }
        // The text stops 28 px before the right edge of the row, and the check mark starts 22 px
        // before it, so a long title line has 6 px left between its area and the mark.
        const QRect text = r.adjusted(8, 5, -28, -5);
        painter->setFont(option.font);
        painter->setPen(hot ? theme.accentForeground : theme.popoverForeground);
        painter->drawText(text, Qt::AlignTop | Qt::AlignLeft, title);
        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->setPen(theme.mutedForeground);
        // Title and detail are drawn into the same rectangle, one aligned to its top and one to
        // its bottom. Only the detail is shortened with an ellipsis when the list is too narrow.
        painter->drawText(text, Qt::AlignBottom | Qt::AlignLeft,
                          QFontMetrics(small).elidedText(index.data(kRowDetailRole).toString(), Qt::ElideRight, text.width()));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            paintGlyph(*painter, Glyph::Check, QRectF(r.right() - 22, r.center().y() - 7, 14, 14), theme.popoverForeground);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize base = SelectItemDelegate::sizeHint(option, index);
        if (index.data(kRowTitleRole).toString().isEmpty()) return base;
        QFont small = option.font;
        small.setPixelSize(11);
        // The added 44 px are what paint() takes from the width: 4 px inset on each side, 8 px
        // before the text and 28 px after it. A detail 150 px wide therefore asks for a row of 194
        // px.
        const int detail = QFontMetrics(small).horizontalAdvance(index.data(kRowDetailRole).toString()) + 8 + 28 + 8;
        return QSize(std::max(base.width(), detail), 42);
    }
};

// Tells whether saving will go straight into the folder, by the same two conditions
// saveExportFile() uses to pass the folder on. The callers choose the thread by it: a direct write
// can stay on the worker, a save dialog has to be shown from the window's thread.
bool exportFolderApplies(const std::optional<QString>& folder) {
    FilePlatform* platform = getFilePlatform();
    return folder && platform && platform->capabilities().exportFolder;
}

// The toast of a finished export.
ToastEntry successToast(const ExportOutcome& outcome, const SavedExport& saved) {
    ToastEntry toast;
    toast.kind = ToastKind::Success;
    // The name the file was written under: the export folder may have given it a free one.
    const QString name = saved.location ? fileNameOfPath(*saved.location) : outcome.fileName;
    const QString file = fileToastDescription(name, outcome.bytes.size());
    // The title depends on what was exported, one file, several sizes or several versions; the
    // description is the file name and byte count unless a case has something more pressing to
    // tell.
    switch (outcome.mode) {
        case ExportOutcome::Mode::One:
            toast.title = successToastTitle(outcome.kind);
            toast.description = file;
            break;
        case ExportOutcome::Mode::Sizes:
            toast.title = sizesToastTitle(outcome.count);
            // Skipped sizes push the file line out of the toast; it comes back when nothing was
            // skipped.
            toast.description = skippedDescription(outcome.skipped).value_or(file);
            break;
        case ExportOutcome::Mode::Versions:
            toast.title = versionsToastTitle(outcome.count);
            toast.description = file;
            break;
    }
    // Without a location, or on a platform that can't reveal files, the toast simply has no
    // button.
    if (const std::optional<RevealAction> reveal = revealAction(saved.location))
        toast.action = ToastAction{reveal->label, reveal->run};
    return toast;
}

// The name a saved copy was written under (the export folder may have given
// it a free one, a save dialog the one typed); none when the save was dismissed.
std::optional<QString> savedCopyName(const SavedExport& saved, const QString& fileName) {
    if (saved.cancelled) return std::nullopt;
    return saved.location ? fileNameOfPath(*saved.location) : fileName;
}

}  // namespace

// ---------------------------------------------------------------- ExportDialog

ExportDialog::ExportDialog(Editor& editor, QWidget* parent)
    : DialogContent(parent), editor_(editor), pending_(std::make_shared<Pending>()) {
    setTitle(QStringLiteral("Export"));
    setFixedWidth(560);
    // A running export occupies one thread for its whole length. The others leave room for codec
    // probes, several of which can overlap when the settings change quickly.
    pool_.setMaxThreadCount(4);

    // The panel is made once and outlives the forms. It has no parent until buildForm() lends it
    // to a form, and rebuild() takes it back before that form is deleted.
    sheet_ = new SpreadsheetPanel(editor_.assets());
    sheet_->setAccessibleName(QStringLiteral("Spreadsheet"));
    sheet_->hide();
    // rebuild() takes the panel out of its form while the panel is still sending this signal. That
    // works because the panel is only moved, never deleted there, and the old form is deleted
    // later.
    connect(sheet_, &SpreadsheetPanel::changed, this, [this](const std::optional<VersionsSource>& v) {
        versions_ = v;
        rebuild();
    });
    connect(sheet_, &SpreadsheetPanel::toast, this, [this](const QString& kind, const QString& text) {
        if (kind == "error") editor_.toasts().error(text);
        else editor_.toasts().success(text);
    });

    formBox_ = new QVBoxLayout;
    formBox_->setContentsMargins(0, 0, 0, 0);
    body()->addLayout(formBox_);

    progressRow_ = new QWidget;
    auto* progressBox = new QVBoxLayout(progressRow_);
    progressBox->setContentsMargins(0, 4, 0, 0);
    progressBox->setSpacing(6);
    progress_ = new QProgressBar;
    progress_->setAccessibleName(QStringLiteral("Export progress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(8);
    progressText_ = mutedLabel(QString());
    progressText_->setAccessibleName(QStringLiteral("Export progress text"));
    progressBox->addWidget(progress_);
    progressBox->addWidget(progressText_);
    progressRow_->hide();
    body()->addWidget(progressRow_);

    closeAction_ = new Button(QStringLiteral("Close"));
    closeAction_->setVariant(ButtonVariant::Outline);
    // One button for two jobs: during an export it asks for a stop and leaves the window open, and
    // at other times it closes the dialog. updateFooter() changes its text to match.
    connect(closeAction_, &QPushButton::clicked, this, [this] {
        if (exporting()) cancelExport();
        else reject();
    });
    exportAction_ = new Button(QStringLiteral("Export MP4"));
    connect(exportAction_, &QPushButton::clicked, this, [this] { startExport(); });
    footer()->addButton(closeAction_);
    footer()->addButton(exportAction_);

    // The spinner on the Export button: a turning arc.
    spin_.setInterval(80);
    // A step of 30 degrees every 80 ms makes a full turn in 12 steps, just under one second.
    connect(&spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        // The pixmap has as many real pixels as the screen needs: at a ratio of 2 it is 32 by 32,
        // while the drawing below still counts in 16 by 16 units.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(exportAction_->palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign makes
        // the arc turn clockwise as angle_ grows; its length is 270 degrees.
        p.drawArc(QRectF(2, 2, 12, 12), -angle_ * 16, 270 * 16);
        // The painter has to let go of the pixmap before the pixmap is copied into the icon.
        p.end();
        exportAction_->setIcon(QIcon(pixmap));
    });
}

// The abort comes first, as waitForDone() blocks until the workers return and would otherwise sit
// through the rest of an export. Calls they have already posted find the guarded pointer empty and
// do nothing.
ExportDialog::~ExportDialog() {
    if (signal_) signal_->abort();
    pool_.waitForDone();
    // A panel that sits in a form is deleted with that form; only one without a parent is left to
    // delete here.
    if (sheet_ && !sheet_->parent()) delete sheet_;
}

// With no project the facts are default values, so callers such as change() and updateFooter()
// need no check of their own.
ExportFacts ExportDialog::facts() const {
    if (!project_) return {};
    return exportFactsOf(*project_, hasSound_, canUseWorkers);
}

int ExportDialog::versionRows() const { return versions_ ? usedVersionRows(*versions_) : 0; }

// Begins a new showing of the dialog, called by ExportDialogs::sync() right after it opens.
// Project, media and sound are read again here and stay fixed until the next call, while settings_
// is left alone, so the choices of the last showing remain.
void ExportDialog::refresh() {
    // Probe results carry the number they were started under. After this step, late answers from
    // an earlier showing no longer match and are dropped.
    ++opening_;
    status_ = ExportStatus{};
    project_ = editor_.project().project();
    media_ = exportMediaOf(editor_.assets());
    // Needs media_ from the line above, so these two can't change places.
    hasSound_ = project_ && projectHasSound(*project_, *media_);
    sheet_->setProject(project_);
    probe_.audio.reset();
    probeAudio();
    probeVideo();
    rebuild();
}

// The path by which the form's controls change a setting. The edit is applied at once, a new video
// probe is started only if needed, and the form follows a moment later. Edits that arrive during
// an export are ignored.
void ExportDialog::change(const std::function<void(ExportSettings&)>& edit) {
    if (exporting()) return;
    // The key is taken before and after the edit, and a probe runs only if it differs. Going from
    // 30 to 60 fps starts one; switching a GIF between looping and playing once doesn't.
    const QString before = videoProbeKey(videoSizeOf(settings_, facts().canvas), settings_.fps);
    edit(settings_);
    if (videoProbeKey(videoSizeOf(settings_, facts().canvas), settings_.fps) != before) probeVideo();
    // The caller is a signal of a control inside the form that is about to be replaced. The zero
    // timer lets that signal finish first, and having `this` as its context cancels it if the
    // dialog is destroyed.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Asks on a worker what audio can be encoded. Until the answer comes, probe_.audio is empty, which
// is different from an answer that says nothing is supported.
void ExportDialog::probeAudio() {
    const int opening = opening_;
    QPointer<ExportDialog> self(this);
    // The function is copied, so the worker never reads the dialog's members; it only carries
    // `self` along for the call that is posted back.
    auto probe = probes.audio;
    (void)QtConcurrent::run(&pool_, [self, opening, probe] {
        const CodecSupport support = probe ? probe() : CodecSupport{};
        // The application object receives the call rather than the dialog, because it still exists
        // when the dialog is gone. It also brings the code below onto the window's thread, where
        // `self` can be tested and used.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, opening, support] {
            // An answer is used only while the same showing of the dialog is still on screen; a
            // new showing starts its own probe.
            if (!self || self->opening_ != opening || !self->isVisible()) return;
            self->probe_.audio = support;
            self->rebuild();
            Q_EMIT self->probed();
        });
    });
}

// Asks on a worker which video encoding works at the present size and frame rate, and whether
// transparent WebM does. The answer holds for that pair only, so change() calls this again when
// either moves.
void ExportDialog::probeVideo() {
    if (!project_) return;
    const ExportSize size = videoSizeOf(settings_, project_->canvas);
    const int fps = settings_.fps;
    // If the rate goes from 30 to 60 before the answer for 30 is back, that answer carries the old
    // key and is dropped; the answer for 60 is kept.
    const QString key = videoProbeKey(size, fps);
    // Unknown again until the new answer arrives. The transparency box in the form stays disabled
    // for that time.
    probe_.transparentWebm.reset();
    const int opening = opening_;
    QPointer<ExportDialog> self(this);
    auto video = probes.video;
    auto transparent = probes.transparentWebm;
    (void)QtConcurrent::run(&pool_, [self, opening, key, size, fps, video, transparent] {
        const CodecSupport support = video ? video(size, fps) : CodecSupport{};
        const bool alpha = transparent ? transparent(size, fps) : false;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, opening, key, support, alpha] {
            if (!self || self->opening_ != opening || !self->isVisible()) return;
            // The settings moved on since: a newer probe is on its way.
            if (!self->project_ ||
                key != videoProbeKey(videoSizeOf(self->settings_, self->project_->canvas), self->settings_.fps))
                return;
            self->probe_.video = support;
            self->probe_.videoKey = key;
            self->probe_.transparentWebm = alpha;
            // The answer may rule out the chosen format, so another can be picked here. The format
            // is left alone during an export, whose progress line depends on it.
            if (!self->exporting()) self->settings_.format = formatAfterVideoProbe(self->settings_, self->probe_, self->project_->canvas);
            self->rebuild();
            Q_EMIT self->probed();
        });
    });
}

// Builds the whole form from settings_, the project's facts and the probe results, and hands it
// back without a parent; rebuild() places it. Controls report through change(), and the kind of
// the chosen format decides which groups appear.
QWidget* ExportDialog::buildForm() {
    // A local copy, gone by the time a control is used, so the handlers below capture `this` and
    // plain values instead.
    const ExportFacts f = facts();
    const ExportSettings& s = settings_;
    const ExportKind kind = exportKindOf(s.format);
    auto* form = new QWidget;
    auto* box = new QVBoxLayout(form);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(14);

    // Format.
    auto* formatBox = new QVBoxLayout;
    formatBox->setSpacing(6);
    formatBox->addWidget(fieldLabel(QStringLiteral("Format")));
    auto* format = new Select;
    format->setAccessibleName(QStringLiteral("Format"));
    for (const ExportFormatInfo& info : exportFormats()) format->addItem(info.label, info.value);
    // Formats that can't be used at present stay in the list but can't be picked. If the select's
    // model were of another type, this step would be skipped and all formats would stay enabled;
    // startExport() still makes its own check.
    if (auto* model = qobject_cast<QStandardItemModel*>(format->model()))
        for (int i = 0; i < format->count(); ++i)
            if (QStandardItem* item = model->item(i))
                if (formatDisabled(item->data(Qt::UserRole).toString(), probe_, s, f)) item->setEnabled(false);
    format->setValue(s.format);
    connect(format, &Select::valueChanged, this, [this](const QString& v) { change([v](ExportSettings& e) { e.format = v; }); });
    formatBox->addWidget(format);
    if (const ExportFormatInfo* info = findExportFormat(s.format)) formatBox->addWidget(mutedLabel(info->hint));
    box->addLayout(formatBox);

    // Sizes and versions.
    if (kind != ExportKind::Sequence && kind != ExportKind::Lottie) {
        // Several sizes and spreadsheet versions exclude each other: ticking one clears the other
        // in the same edit, so both can be off but not both on.
        auto* several = checkBox(QStringLiteral("Export several sizes at once"), s.severalSizes, [this](bool on) {
            change([on](ExportSettings& e) {
                e.severalSizes = on;
                if (on) e.versions = false;
            });
        });
        auto* versions = checkBox(QStringLiteral("Make a version for each row of a spreadsheet"), s.versions, [this](bool on) {
            change([on](ExportSettings& e) {
                e.versions = on;
                if (on) e.severalSizes = false;
            });
        });
        box->addWidget(several);
        box->addWidget(versions);
        if (versionsOn(s)) {
            // Lends the long-lived panel to this form. show() is needed because rebuild() hid the
            // panel explicitly, and a new parent alone doesn't undo that.
            sheet_->setParent(form);
            sheet_->show();
            box->addWidget(sheet_);
        }
        if (severalSizesOn(s)) {
            auto* sizes = new QWidget;
            sizes->setAccessibleName(QStringLiteral("Sizes to export"));
            auto* grid = new QGridLayout(sizes);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(16);
            grid->setVerticalSpacing(6);
            grid->addWidget(fieldLabel(QStringLiteral("Sizes to export")), 0, 0, 1, 2);
            const std::vector<BatchSize> all = batchSizes(f.canvas);
            for (size_t i = 0; i < all.size(); ++i) {
                const BatchSize& size = all[i];
                const QString text = size.label + "  " + QString::number(size.width) + " × " + QString::number(size.height);
                const QString key = size.key;
                // The settings remember the sizes that are not ticked, so a size nobody has
                // touched counts as ticked.
                auto* tick = checkBox(text, !s.untickedSizes.count(key), [this, key](bool on) {
                    change([key, on](ExportSettings& e) {
                        if (on) e.untickedSizes.erase(key);
                        else e.untickedSizes.insert(key);
                    });
                });
                tick->setAccessibleName(size.label);
                // Two columns below the heading in row 0: the fourth size, i = 3, goes to row 1 +
                // 3 / 2 = 2 and column 1.
                grid->addWidget(tick, 1 + int(i) / 2, int(i) % 2);
            }
            box->addWidget(sizes);
        }
    }

    const auto fpsChoices = [](const std::vector<int>& values) {
        std::vector<Choice> out;
        for (int v : values) out.push_back({QString::number(v), QString::number(v) + " fps"});
        return out;
    };
    // Scales are turned into text by numberText(), and so is the current setting where these
    // choices are used. The group finds its selected entry by that text, so both sides have to be
    // formatted alike.
    const auto scaleChoices = [](const std::vector<double>& values) {
        std::vector<Choice> out;
        for (double v : values) out.push_back({numberText(v), scaleLabel(v)});
        return out;
    };

    switch (kind) {
        case ExportKind::Lottie: {
            // Lottie, video and image sequences share one frame rate setting, so a rate chosen
            // here is also there after a switch to video. GIF keeps its own.
            box->addWidget(optionGroup("Frame rate", fpsChoices(videoFpsChoices), QString::number(s.fps), [this](const QString& v) {
                change([v](ExportSettings& e) { e.fps = v.toInt(); });
            }));
            auto* list = new QWidget;
            list->setAccessibleName(QStringLiteral("What carries over"));
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(8);
            rows->addWidget(fieldLabel(QStringLiteral("What carries over")));
            const ThemeVariables& t = currentTheme();
            // The report is worked out again on each rebuild from the project taken by refresh(),
            // and its order, dropped features first, is kept in the rows.
            for (const LottieReportItem& item : lottieCompatibilityReport(*project_)) {
                auto* row = new QHBoxLayout;
                row->setSpacing(10);
                auto* badge = new QLabel(lottieLevelLabel(item.level));
                // Dropped features are shown in the theme's destructive colour and approximated
                // ones in amber; whatever remains is green.
                const QColor tint = item.level == "dropped" ? t.destructive : item.level == "approximated" ? QColor("#d97706") : QColor("#16a34a");
                badge->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 4px; padding: 1px 6px; font-size: 11px; }").arg(tint.name()));
                badge->setFixedWidth(64);
                badge->setAlignment(Qt::AlignCenter);
                row->addWidget(badge, 0, Qt::AlignTop);
                QString text = item.detail;
                if (!item.layers.empty()) text += "\n" + lottieLayersText(item.layers);
                auto* detail = new QLabel(text);
                detail->setWordWrap(true);
                detail->setAccessibleName(lottieLevelLabel(item.level) + ": " + item.detail);
                row->addWidget(detail, 1);
                rows->addLayout(row);
            }
            box->addWidget(list);
            break;
        }
        case ExportKind::Gif: {
            const ExportSize size = engine::gifExportSize(f.canvas, s.gifEdge);
            std::vector<Choice> edges;
            for (int e : gifEdgeChoices) edges.push_back({QString::number(e), QString::number(e) + "px"});
            box->addWidget(optionGroup("Size", edges, QString::number(s.gifEdge), [this](const QString& v) {
                change([v](ExportSettings& e) { e.gifEdge = v.toInt(); });
            }, sizeText(size)));
            // A GIF's rate is no part of the video probe key, so changing it starts no probe.
            box->addWidget(optionGroup("Frame rate", fpsChoices(gifFpsChoices), QString::number(s.gifFps), [this](const QString& v) {
                change([v](ExportSettings& e) { e.gifFps = v.toInt(); });
            }, gifRateLine(s, f)));
            box->addWidget(optionGroup("Playback", {{"loop", "Loop forever"}, {"once", "Play once"}}, s.gifLoop ? "loop" : "once",
                                       [this](const QString& v) { change([v](ExportSettings& e) { e.gifLoop = v == "loop"; }); }));
            break;
        }
        case ExportKind::Still: {
            // This group edits the same setting as the format list at the top, so a click here
            // also moves that list once the form is rebuilt.
            box->addWidget(optionGroup("Image", {{"png", "PNG"}, {"jpg", "JPG"}}, s.format, [this](const QString& v) {
                change([v](ExportSettings& e) { e.format = v; });
            }));
            box->addWidget(optionGroup("Frames", {{"current", "Current frame"}, {"all", "All frames"}}, s.allFrames ? "all" : "current",
                                       [this](const QString& v) { change([v](ExportSettings& e) { e.allFrames = v == "all"; }); }));
            box->addWidget(optionGroup("Moment", {{"design", "Design"}, {"playhead", "At playhead"}}, s.designMoment ? "design" : "playhead",
                                       [this](const QString& v) { change([v](ExportSettings& e) { e.designMoment = v == "design"; }); }));
            box->addWidget(optionGroup("Size", scaleChoices(stillScaleChoices), numberText(s.stillScale), [this](const QString& v) {
                change([v](ExportSettings& e) { e.stillScale = v.toDouble(); });
            }, sizeText(engine::stillExportSize(f.canvas, s.stillScale))));
            // JPEG has no alpha channel, so the box is offered for PNG only. The setting itself
            // isn't cleared and is back when PNG is chosen again.
            if (s.format == "png")
                box->addWidget(checkBox(QStringLiteral("Transparent background"), s.transparentPng, [this](bool on) {
                    change([on](ExportSettings& e) { e.transparentPng = on; });
                }));
            if (s.allFrames) box->addWidget(mutedLabel(QStringLiteral("All frames are saved together as a ZIP file.")));
            break;
        }
        case ExportKind::Video:
        // An image sequence takes its size and frame rate from the same settings as a video; the
        // two differ only in the rows after these groups.
        case ExportKind::Sequence: {
            box->addWidget(optionGroup("Size", scaleChoices(videoScaleChoices), numberText(s.videoScale), [this](const QString& v) {
                change([v](ExportSettings& e) { e.videoScale = v.toDouble(); });
            }, sizeText(videoSizeOf(s, f.canvas))));
            box->addWidget(optionGroup("Frame rate", fpsChoices(videoFpsChoices), QString::number(s.fps), [this](const QString& v) {
                change([v](ExportSettings& e) { e.fps = v.toInt(); });
            }, frameRateLine(s, f)));
            if (kind == ExportKind::Sequence) {
                box->addWidget(checkBox(QStringLiteral("Transparent background"), s.transparentSequence, [this](bool on) {
                    change([on](ExportSettings& e) { e.transparentSequence = on; });
                }));
                box->addWidget(mutedLabel(sequenceSizeLine(s, f)));
                if (const auto large = sequenceLargeLine(s, f)) box->addWidget(mutedLabel(*large));
            } else if (s.format == "webm") {
                auto* transparent = checkBox(QStringLiteral("Transparent background"), s.transparentWebm, [this](bool on) {
                    change([on](ExportSettings& e) { e.transparentWebm = on; });
                });
                // No answer yet counts as no. The tick is kept while the box is disabled, which is
                // why startExport() tests the probe along with the setting.
                transparent->setEnabled(probe_.transparentWebm.value_or(false));
                box->addWidget(transparent);
                if (const auto line = transparentWebmLine(probe_)) box->addWidget(mutedLabel(*line));
            }
            break;
        }
    }

    for (const DialogNote& note : dialogNotes(s, probe_, f, status_)) box->addWidget(noteWidget(note));
    // Disabling the form disables all controls in it, the spreadsheet panel included.
    form->setEnabled(!exporting());
    return form;
}

// Replaces the form with a new one and brings the progress row, the footer and the height up to
// date. The order matters: focus is noted and the panel taken out while the old form is whole, and
// the height comes last because the earlier steps show or hide rows.
void ExportDialog::rebuild() {
    if (project_) setDescription(dialogDescription(static_cast<int>(project_->frames.size()), model::projectDurationMs(*project_)));
    // The control with the keyboard focus gets it back in the new form (the
    // spreadsheet panel's included, before it is taken out).
    const QString focusName = focusedNameWithin(form_);
    // The spreadsheet panel keeps its state: take it out before the old form goes.
    if (sheet_->parent()) {
        // Hidden first, since a visible widget without a parent is a window of its own.
        sheet_->hide();
        sheet_->setParent(nullptr);
    }
    if (form_) {
        // deleteLater() rather than delete, because this can run inside a signal sent from within
        // the form. Hiding it and taking it off the layout keeps it from showing beside the new
        // one until then.
        form_->hide();
        formBox_->removeWidget(form_);
        form_->deleteLater();
    }
    form_ = buildForm();
    formBox_->addWidget(form_);
    form_->show();
    // Controls are matched by name, as the old widgets are gone from the form; this is one reason
    // they are given accessible names.
    refocusByName(form_, focusName);
    updateProgress();
    updateFooter();
    fitHeight();
}

void ExportDialog::fitHeight() {
    // Wrapped notes need the final width before the height is known.
    if (layout()) layout()->activate();
    // heightForWidth() gives a negative number when the layout has no height that depends on
    // width; the size hint is used then.
    resize(width(), heightForWidth(width()) > 0 ? heightForWidth(width()) : sizeHint().height());
}

// Also called on its own for progress messages, so a running export moves the bar without the form
// being rebuilt.
void ExportDialog::updateProgress() {
    progressRow_->setVisible(exporting());
    if (!exporting()) return;
    // A range from 0 to 0 would turn the bar into Qt's endless busy display, so the maximum is at
    // least 1.
    progress_->setRange(0, std::max(1, status_.total));
    // QProgressBar ignores values outside its range. Clamping makes 105 of 100 show as full
    // instead of leaving the bar where it was.
    progress_->setValue(std::clamp(status_.done, 0, std::max(1, status_.total)));
    progressText_->setText(progressLine(status_, exportKindOf(settings_.format) == ExportKind::Gif));
}

void ExportDialog::updateFooter() {
    const ExportFacts f = facts();
    closeAction_->setText(exporting() ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    closeAction_->setAccessibleName(closeAction_->text());
    const QString label = exportButtonLabel(settings_, status_, f.canvas, versionRows());
    const bool busy = exportButtonBusy(settings_, probe_, status_, f.canvas);
    exportAction_->setText(label);
    exportAction_->setAccessibleName(label);
    exportAction_->setProperty("busy", busy);
    // Starting a running timer would begin its interval again, and frequent rebuilds could then
    // hold the spinner still.
    if (busy && !spin_.isActive()) spin_.start();
    if (!busy) {
        spin_.stop();
        exportAction_->setIcon(QIcon());
    }
    // The same test opens startExport(), so the button and the start agree on what can be
    // exported.
    exportAction_->setEnabled(!exporting() && project_ && exportAllowed(settings_, probe_, f, versionRows()));
    if (closeButton()) closeButton()->setEnabled(!exporting());
}

// Copies what the export needs into a request, shows the running state, then hands the work to the
// pool. The worker reports progress through pending_ and its end through finish(), both carried
// out on the window's thread.
void ExportDialog::startExport() {
    if (exporting() || !project_ || !exportAllowed(settings_, probe_, facts(), versionRows())) return;
    const ExportFacts f = facts();
    ExportRequest request;
    request.settings = settings_;
    request.project = project_;
    // The media are collected again at this moment rather than taken from media_, which dates from
    // the last refresh().
    request.media = exportMediaOf(editor_.assets());
    request.codec = currentVideoCodec(settings_, probe_, f.canvas);
    request.audioCodec = exportAudioCodec(settings_, probe_, f);
    // Asked for only if the format is WebM, the box is ticked and the probe has said yes, since
    // the tick may be left over from other settings.
    request.transparentWebm = settings_.format == "webm" && settings_.transparentWebm && probe_.transparentWebm.value_or(false);
    request.frameIndex = model::activeFrameIndex(editor_.project(), editor_.ui());
    const PlaybackClockState& clock = editor_.playback().state();
    // The request wants the time within the whole project. A clock that plays a single frame
    // counts from that frame's start, so with a start at 4000 ms and a clock at 500 ms the
    // playhead is at 4500 ms.
    request.playheadMs = clock.scope == PlaybackScope::Frame
                             ? model::frameStartMs(*project_, request.frameIndex) + clock.timeMs
                             : clock.timeMs;
    if (versionsOn(settings_)) request.versions = versions_;
    request.probes = probes;
    request.drawingThreads = drawingThreads;

    status_ = ExportStatus{};
    status_.kind = ExportStatus::Kind::Exporting;
    status_.total = exportFramesOf(settings_, f.durationMs);
    if (severalSizesOn(settings_)) {
        const std::vector<BatchSize> sizes = tickedSizes(settings_, f.canvas);
        // A batch is counted in thousandths of each size instead of frames, so three sizes make a
        // total of 3000.
        status_.total = 1000 * int(sizes.size());
        status_.batch = ExportBatchStatus{"Size", 0, int(sizes.size()), sizes.empty() ? QString() : sizes.front().label, 0, 1};
    } else if (versionsOn(settings_)) {
        // At least one row is counted here, which keeps the total above zero.
        status_.total = 1000 * std::max(1, versionRows());
        status_.batch = ExportBatchStatus{"Version", 0, versionRows(),
                                          versions_ ? firstVersionLabel(*versions_, project_->name) : QString(), 0, 1};
    }
    // The running state is shown before the worker starts, so the form is already disabled and the
    // button already says Cancel when the first progress arrives.
    rebuild();

    // Each run gets a fresh signal, as an aborted one would stop the next run at once. The worker
    // shares ownership, so its signal outlasts the reset in finish().
    signal_ = std::make_shared<ExportSignal>();
    auto signal = signal_;
    auto pending = pending_;
    {
        // Empties the shared slot, so nothing left from an earlier run is taken for progress of
        // this one.
        std::lock_guard lock(pending->mutex);
        pending->status.reset();
        pending->posted = false;
    }
    const std::optional<QString> folder = editor_.preferences().preferences().exportFolder;
    // Decided here, before the worker starts, so the worker and finish() agree on who does the
    // saving.
    const bool saveHere = exportFolderApplies(folder);
    QPointer<ExportDialog> self(this);
    (void)QtConcurrent::run(&pool_, [self, request = std::move(request), signal, pending, folder, saveHere] {
        std::optional<ExportOutcome> outcome;
        std::exception_ptr failure;
        std::optional<SavedExport> saved;
        try {
            outcome = runExport(request, *signal, [self, pending](const ExportStatus& status) {
                // Progress goes through a slot that holds only the newest status, with at most one
                // call waiting to read it. If 50 statuses come before the window's thread gets to
                // it, they cost one update, showing the last.
                std::lock_guard lock(pending->mutex);
                pending->status = status;
                if (pending->posted) return;
                pending->posted = true;
                QMetaObject::invokeMethod(QCoreApplication::instance(), [self, pending] {
                    std::optional<ExportStatus> latest;
                    {
                        // Taking the status and clearing `posted` happen under one lock. A status
                        // that comes right after finds `posted` false and posts a new call, so the
                        // last one can't be left lying.
                        std::lock_guard inner(pending->mutex);
                        latest = std::move(pending->status);
                        pending->status.reset();
                        pending->posted = false;
                    }
                    // Progress that arrives once the export is over is dropped, so it can't
                    // overwrite a cleared status.
                    if (!self || !latest || !self->exporting()) return;
                    self->status_.done = latest->done;
                    self->status_.total = latest->total;
                    self->status_.batch = latest->batch;
                    self->updateProgress();
                });
            });
            // A cancel can come after the encoder's last look at the signal. This check catches it
            // before anything is written to the export folder.
            if (signal->aborted()) throw ExportCancelledError();
            // Into the export folder without a dialog: written here, away from the window.
            if (saveHere) saved = saveExportFile(outcome->bytes, outcome->fileName, folder);
        } catch (...) {
            // An exception can't cross threads by itself, so it is carried to finish() as a value.
            // The outcome is cleared because saving may have failed after the export itself
            // succeeded.
            failure = std::current_exception();
            outcome.reset();
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, outcome, failure, saved] {
            if (self) self->finish(outcome, failure, saved);
        });
    });
}

// Ends a run in one of four ways: failed, cancelled, save dialog dismissed, or saved. `saved`
// comes filled when the worker wrote into the export folder; otherwise the file is still to be
// saved here. exportEnded is sent once in each case, after the form is up to date.
void ExportDialog::finish(std::optional<ExportOutcome> outcome, std::exception_ptr failure,
                          std::optional<SavedExport> saved) {
    signal_.reset();
    if (!failure && outcome && !saved) {
        // Ask where to save, here on the window's thread.
        try {
            // No folder is passed, which makes the platform ask. This is reached only when
            // exportFolderApplies() said no.
            saved = saveExportFile(outcome->bytes, outcome->fileName, std::nullopt);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        bool cancelled = false;
        try {
            // Throwing it again is the way to learn its type. A cancel isn't an error for the
            // user, so the status goes back to idle without a message.
            std::rethrow_exception(failure);
        } catch (const ExportCancelledError&) {
            cancelled = true;
        } catch (...) {
        }
        status_ = ExportStatus{};
        if (!cancelled) {
            status_.kind = ExportStatus::Kind::Error;
            status_.message = failureSentence(failure);
        }
        rebuild();
        Q_EMIT exportEnded();
        return;
    }
    status_ = ExportStatus{};
    // From here on `saved` has a value, from the worker or from the call above, since a missing
    // outcome comes with a failure. A dismissed save dialog leaves this dialog open with its
    // settings and shows no toast.
    if (saved->cancelled) {
        rebuild();
        Q_EMIT exportEnded();
        return;
    }
    editor_.toasts().show(successToast(*outcome, *saved));
    rebuild();
    // This leads back through ExportDialogs::sync() to done(), which refuses during an export;
    // status_ therefore has to be cleared beforehand.
    editor_.dialogs().setDialogOpen(QStringLiteral("export"), false);
    Q_EMIT exportEnded();
}

// Only asks for a stop. The dialog stays in its exporting state until the worker has noticed and
// finish() runs; with no export running it does nothing.
void ExportDialog::cancelExport() {
    if (signal_) signal_->abort();
}

// QDialog's accept() and reject() both end here, so this one check covers the buttons as well as
// closing from code.
void ExportDialog::done(int result) {
    if (exporting()) return;  // an export must be cancelled first
    status_ = ExportStatus{};
    DialogContent::done(result);
}

void ExportDialog::closeEvent(QCloseEvent* event) {
    if (exporting()) {
        event->ignore();
        return;
    }
    DialogContent::closeEvent(event);
}

// Escape is swallowed during an export, so it neither closes the dialog nor cancels the work;
// QDialog would answer it with reject().
void ExportDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && exporting()) {
        event->accept();
        return;
    }
    DialogContent::keyPressEvent(event);
}

// ---------------------------------------------------------------- ResizeCopyDialog

ResizeCopyDialog::ResizeCopyDialog(Editor& editor, QWidget* parent) : DialogContent(parent), editor_(editor) {
    setTitle(QStringLiteral("Resize a copy"));
    setDescription(QStringLiteral(
        "Saves a new project file at another size, with the layout adjusted to fit. This project stays as it is."));
    setFixedWidth(480);
    // One thread is enough, as working_ lets only one copy be made at a time.
    pool_.setMaxThreadCount(1);

    body()->addWidget(fieldLabel(QStringLiteral("Copy size")));
    size_ = new Select;
    size_->setAccessibleName(QStringLiteral("Copy size"));
    // Each row has two texts: the label, which the closed select shows, and the title and detail
    // roles, which the delegate draws in the open list. The row starts from choice_ so that the
    // label of the custom entry includes the current custom size.
    const auto addRow = [this](const QString& value, const QString& title, const QString& detail) {
        CopySizeChoice row = choice_;
        row.choice = value;
        size_->addItem(copySizeLabel(row), value);
        size_->setItemData(size_->count() - 1, title, kRowTitleRole);
        size_->setItemData(size_->count() - 1, detail, kRowDetailRole);
    };
    for (const model::CanvasPreset& p : model::canvasPresets())
        addRow(p.id, p.label, QString::number(p.width) + " × " + QString::number(p.height) + " · " + p.hint);
    addRow(kCustomCopySize, QStringLiteral("Custom"), QStringLiteral("Type a size"));
    // An item view doesn't take ownership of its delegate, so the select is made its parent.
    size_->setItemDelegate(new TwoLineItemDelegate(size_));
    // Connected after the rows are in, so filling the list can't overwrite choice_.
    connect(size_, &Select::valueChanged, this, [this](const QString& v) {
        choice_.choice = v;
        sync();
    });
    body()->addWidget(size_);

    customRow_ = new QWidget;
    auto* custom = new QHBoxLayout(customRow_);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(8);
    // Whole pixels: the fields show the size the copy gets.
    width_ = new NumberField(QStringLiteral("Copy width"), model::minCanvasSide, model::maxCanvasSide, true);
    height_ = new NumberField(QStringLiteral("Copy height"), model::minCanvasSide, model::maxCanvasSide, true);
    // A committed number goes into choice_ first, and sync() then writes it back to the field and
    // into the summary and the name of the custom row.
    width_->onCommit = [this](double v) {
        choice_.customWidth = v;
        sync();
    };
    height_->onCommit = [this](double v) {
        choice_.customHeight = v;
        sync();
    };
    width_->setFixedWidth(110);
    height_->setFixedWidth(110);
    custom->addWidget(width_);
    custom->addWidget(new QLabel(QStringLiteral("×")));
    custom->addWidget(height_);
    custom->addStretch(1);
    body()->addWidget(customRow_);

    summary_ = new QLabel;
    summary_->setAccessibleName(QStringLiteral("Copy summary"));
    body()->addWidget(summary_);

    cancel_ = new Button(QStringLiteral("Cancel"));
    cancel_->setVariant(ButtonVariant::Outline);
    cancel_->setAccessibleName(QStringLiteral("Cancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    save_ = new Button(QStringLiteral("Save copy…"));
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    footer()->addButton(cancel_);
    footer()->addButton(save_);
    sync();
}

// There is no way to stop a copy halfway, so closing down waits for it to end.
ResizeCopyDialog::~ResizeCopyDialog() { pool_.waitForDone(); }

void ResizeCopyDialog::refresh() { sync(); }

// Sets the widgets from choice_ and working_, which hold the dialog's state. Code that changes
// either one calls this afterwards. Without a project the summary keeps its last text.
void ResizeCopyDialog::sync() {
    // The custom row's name carries the typed size.
    size_->setItemText(size_->findData(kCustomCopySize),
                       copySizeLabel(CopySizeChoice{kCustomCopySize, choice_.customWidth, choice_.customHeight}));
    size_->setValue(choice_.choice);
    customRow_->setVisible(choice_.choice == kCustomCopySize);
    width_->setValue(choice_.customWidth);
    height_->setValue(choice_.customHeight);
    const model::ProjectPtr project = editor_.project().project();
    if (project) summary_->setText(copySummary(project->canvas, copySize(choice_)));
    save_->setText(working_ ? QStringLiteral("Making copy…") : QStringLiteral("Save copy…"));
    save_->setAccessibleName(save_->text());
    save_->setEnabled(!working_);
    cancel_->setEnabled(!working_);
    size_->setEnabled(!working_);
    customRow_->setEnabled(!working_);
    if (closeButton()) closeButton()->setEnabled(!working_);
    // The custom row may just have appeared or gone, so the layout is brought up to date before
    // its height is read.
    if (layout()) layout()->activate();
    resize(width(), sizeHint().height());
}

void ResizeCopyDialog::save() {
    if (working_) return;
    const model::ProjectPtr project = editor_.project().project();
    if (!project) return;
    // Set and shown before the work starts: it blocks a second save and keeps the dialog from
    // closing until `ended` clears it.
    working_ = true;
    sync();
    const BatchSize size = copySize(choice_);
    const std::optional<QString> folder = editor_.preferences().preferences().exportFolder;
    QPointer<ResizeCopyDialog> self(this);
    // The common end of both ways of saving, run on the window's thread. A failure gives an error
    // toast and leaves the dialog open; a name means the copy was written. Neither means that the
    // save dialog was dismissed, and the dialog is just enabled again.
    const auto ended = [self](std::optional<QString> name, std::exception_ptr failure) {
        if (!self) return;
        // Cleared before the dialog is asked to close further down, because done() refuses while
        // it is set.
        self->working_ = false;
        self->sync();
        if (failure) {
            self->editor_.toasts().error(QStringLiteral("Couldn't make a copy"), failureSentence(failure));
        } else if (name) {
            self->editor_.toasts().success(QStringLiteral("Your copy is ready"), *name);
            self->editor_.dialogs().setDialogOpen(QStringLiteral("resize-copy"), false);
        }
        Q_EMIT self->saveEnded();
    };
    // The archive is made off the window's thread over a copy of the asset
    // records (the store may change meanwhile); the save dialog, when there
    // is no export folder, belongs to the window's thread.
    const std::shared_ptr<engine::AssetStore> records = engine::assetRecordsCopy(editor_.assets());
    const bool saveHere = exportFolderApplies(folder);
    // Holds its own copy of the folder, as it runs on the worker when there is an export folder
    // and on the window's thread otherwise.
    const auto saveCopy = [folder](const ResizedCopyArchive& made) {
        return savedCopyName(saveExportFile(made.archive, made.fileName, folder), made.fileName);
    };
    (void)QtConcurrent::run(&pool_, [project, size, records, ended, saveHere, saveCopy] {
        // Shared, so that passing the result to the window's thread copies a pointer and not the
        // archive.
        std::shared_ptr<ResizedCopyArchive> made;
        std::optional<QString> savedName;
        std::exception_ptr failure;
        try {
            made = std::make_shared<ResizedCopyArchive>(resizedCopyArchive(project, size, *records));
            if (saveHere) savedName = saveCopy(*made);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [ended, made, saveCopy, failure, saveHere, savedName] {
            // Nothing is left to save here: either making or writing the copy failed, or the
            // worker has written it into the export folder.
            if (failure || saveHere) return ended(savedName, failure);
            std::optional<QString> name;
            std::exception_ptr saveFailure;
            // An exception from the save dialog's path is caught as well and ends up in the same
            // error toast.
            try {
                name = saveCopy(*made);
            } catch (...) {
                saveFailure = std::current_exception();
            }
            ended(name, saveFailure);
        });
    });
}

void ResizeCopyDialog::done(int result) {
    if (working_) return;
    DialogContent::done(result);
}

void ResizeCopyDialog::closeEvent(QCloseEvent* event) {
    if (working_) {
        event->ignore();
        return;
    }
    DialogContent::closeEvent(event);
}

// Escape does nothing while a copy is being made, in line with done() and closeEvent().
void ResizeCopyDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && working_) {
        event->accept();
        return;
    }
    DialogContent::keyPressEvent(event);
}

// ---------------------------------------------------------------- ExportDialogs

ExportDialogs::ExportDialogs(Editor& editor, QWidget* window) : QObject(window), editor_(editor) {
    // The window is the parent of both dialogs and deletes them; this object only connects them to
    // the editor's record of open dialogs.
    export_ = new ExportDialog(editor, window);
    resize_ = new ResizeCopyDialog(editor, window);
    // Covers closing from inside, by button or Escape, so that the record doesn't go on listing
    // the dialog as open.
    connect(export_, &QDialog::finished, this, [this] { editor_.dialogs().setDialogOpen(QStringLiteral("export"), false); });
    connect(resize_, &QDialog::finished, this, [this] { editor_.dialogs().setDialogOpen(QStringLiteral("resize-copy"), false); });
    subscription_ = editor_.dialogs().changed.connect([this] { sync(); });
    // Picks up a dialog that was marked open before the subscription existed.
    sync();
}

// The callback holds `this`, so it must be gone before the object is.
ExportDialogs::~ExportDialogs() { subscription_.reset(); }

void ExportDialogs::sync() {
    // Closing comes in a first pass and opening in a second, so a switch from one dialog to the
    // other takes the old one down first. A dialog that is busy refuses done() and stays visible.
    const std::pair<DialogContent*, QString> bound[] = {{export_, "export"}, {resize_, "resize-copy"}};
    for (const auto& [dialog, id] : bound)
        if (dialog && !editor_.dialogs().isOpen(id) && dialog->isVisible()) dialog->done(QDialog::Rejected);
    for (const auto& [dialog, id] : bound) {
        // Visible dialogs are passed over, so an unrelated change of the record doesn't refresh a
        // dialog in use and restart its probes.
        if (!dialog || !editor_.dialogs().isOpen(id) || dialog->isVisible()) continue;
        // open() shows the dialog as modal to its window and returns at once, so the refresh
        // follows while it is on screen.
        dialog->open();
        if (dialog == export_) export_->refresh();
        else resize_->refresh();
    }
}

}  // namespace tovasco::ui
