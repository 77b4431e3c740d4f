/*
 * Builds the dialog that reads a subtitle file, lets the user set how its captions look, and
 * imports them into the project. What the user picks is held in options_ and file_, and the
 * handlers change those and then mostly call refresh, which writes the state back to the widgets.
 * Reading runs on a worker thread and its outcome is posted back to the application's thread; the
 * import runs on the window's thread, one turn of the event loop after the button is pressed. The
 * flags reading_ and adding_ keep the two from overlapping when started by the buttons, and
 * adding_ also holds the dialog open. Closing the dialog drops the chosen file but keeps the
 * options.
 */
#include "features/timeline/captions_dialog.h"

#include "animation/timeline.h"
#include "features/timeline/captions_texts.h"
#include "shell/dialogs.h"
#include "shell/primitives/button.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/toasts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <stdexcept>

namespace tovasco::ui {

namespace {

// The label is returned without a parent. The layout it is added to gives it one, for a nested
// layout once that layout is itself added to the dialog's body.
QLabel* fieldLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    label->setFont(f);
    return label;
}

// Colours the label from the current theme and tags it with a property. The palette holds a fixed
// colour, so changeEvent uses the tag to find the label and call this again after a theme change.
void setMuted(QLabel* label) {
    label->setProperty("captionsMuted", true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    label->setPalette(pal);
}

// Works like setMuted under a tag of its own, so that changeEvent gives each label back the right
// one of the two colours.
void setWarning(QLabel* label) {
    label->setProperty("captionsWarning", true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, currentTheme().destructive);
    label->setPalette(pal);
}

// A bordered box around the chosen file.
class FileBox final : public QFrame {
public:
    FileBox() { setAccessibleName(QStringLiteral("Caption file")); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The theme is read at every paint, so the box needs no tag and no recolouring in
        // changeEvent.
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(t.border, 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The half pixel inset puts the 1 px pen on pixel centres; on the bare rectangle half of
        // the line would fall outside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radius + 2, t.radius + 2);
    }
};

}  // namespace

// Creates the widgets, then connects them, then calls refresh once. That order matters because
// refresh touches nearly every widget member, none of which has a value before it is created here.
ImportCaptionsDialog::ImportCaptionsDialog(model::ProjectStore& project, ToastStore& toasts, QWidget* parent)
    : DialogContent(parent), project_(project), toasts_(toasts) {
    setTitle(QStringLiteral("Import captions"));
    setDescription(QStringLiteral(
        "Each caption becomes a text layer that shows at its time. You can restyle or edit them afterwards."));
    setMinimumWidth(460);

    auto* fileBox = new FileBox;
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->setContentsMargins(12, 10, 10, 10);
    fileRow->setSpacing(10);
    auto* fileText = new QVBoxLayout;
    fileText->setSpacing(2);
    fileTitle_ = new QLabel;
    // Ignoring the width hint keeps a long file name from widening the dialog.
    fileTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileSummary_ = new QLabel;
    QFont small = fileSummary_->font();
    small.setPixelSize(12);
    fileSummary_->setFont(small);
    setMuted(fileSummary_);
    fileText->addWidget(fileTitle_);
    fileText->addWidget(fileSummary_);
    fileRow->addLayout(fileText, 1);
    choose_ = new Button(QStringLiteral("Choose file"), ButtonVariant::Outline, ButtonSize::Sm);
    fileRow->addWidget(choose_, 0, Qt::AlignVCenter);
    body()->addWidget(fileBox);

    auto* styleRow = new QVBoxLayout;
    styleRow->setSpacing(6);
    styleRow->addWidget(fieldLabel(QStringLiteral("Style")));
    style_ = new ToggleGroup(ToggleGroup::Single);
    style_->setAccessibleName(QStringLiteral("Caption style"));
    style_->setVariant(ToggleVariant::Outline);
    style_->setSize(ToggleSize::Sm);
    // The first text of each pair is the value stored in options_.style and handed to the import;
    // the second is what the user sees and what assistive technology reads.
    for (const auto& [value, text] : {std::pair{"bar", "Caption bar"}, {"outline", "Outlined"}, {"highlight", "Highlight"}})
        style_->addItem(QString::fromLatin1(value), QString::fromLatin1(text))->setAccessibleName(QString::fromLatin1(text));
    styleRow->addWidget(style_, 0, Qt::AlignLeft);
    body()->addLayout(styleRow);

    auto* positionRow = new QVBoxLayout;
    positionRow->setSpacing(6);
    positionRow->addWidget(fieldLabel(QStringLiteral("Position")));
    position_ = new ToggleGroup(ToggleGroup::Single);
    position_->setAccessibleName(QStringLiteral("Caption position"));
    position_->setVariant(ToggleVariant::Outline);
    position_->setSize(ToggleSize::Sm);
    for (const auto& [value, text] : {std::pair{"bottom", "Bottom"}, {"middle", "Middle"}, {"top", "Top"}})
        position_->addItem(QString::fromLatin1(value), QString::fromLatin1(text))->setAccessibleName(QString::fromLatin1(text));
    positionRow->addWidget(position_, 0, Qt::AlignLeft);
    body()->addLayout(positionRow);

    auto* charsBox = new QVBoxLayout;
    charsBox->setSpacing(6);
    charsBox->addWidget(fieldLabel(QStringLiteral("Characters per line")));
    auto* charsRow = new QHBoxLayout;
    charsRow->setSpacing(10);
    // The slider and the number field below share the same bounds and both edit
    // options_.maxCharsPerLine; refresh keeps them in step.
    charsSlider_ = new Slider(nullptr, {double(options_.maxCharsPerLine)}, engine::minCaptionCharsPerLine,
                              engine::maxCaptionCharsPerLine);
    charsSlider_->setAccessibleName(QStringLiteral("Chars"));
    charsRow->addWidget(charsSlider_, 1);
    auto* charsLabel = new QLabel(QStringLiteral("Chars"));
    QFont labelFont = charsLabel->font();
    labelFont.setPixelSize(12);
    charsLabel->setFont(labelFont);
    setMuted(charsLabel);
    charsRow->addWidget(charsLabel);
    charsField_ = new NumberField(QStringLiteral("Chars"), engine::minCaptionCharsPerLine,
                                  engine::maxCaptionCharsPerLine, true);
    charsField_->setFixedWidth(80);
    charsRow->addWidget(charsField_);
    charsBox->addLayout(charsRow);
    body()->addLayout(charsBox);

    replace_ = new QCheckBox(QStringLiteral("Replace captions from an earlier import"));
    replace_->setAccessibleName(replace_->text());
    body()->addWidget(replace_);

    lateNote_ = new QLabel;
    lateNote_->setWordWrap(true);
    limitNote_ = new QLabel;
    limitNote_->setWordWrap(true);
    for (QLabel* note : {lateNote_, limitNote_}) {
        QFont f = note->font();
        f.setPixelSize(12);
        note->setFont(f);
        setWarning(note);
        body()->addWidget(note);
    }

    cancel_ = new Button(QStringLiteral("Cancel"), ButtonVariant::Outline);
    // No count is known yet, so the text is asked for without one; refresh replaces it whenever
    // the state changes.
    add_ = new Button(addCaptionsButtonText(std::nullopt, false));
    footer()->addButton(cancel_);
    footer()->addButton(add_);

    pickFile = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Caption file"), QString(),
                                                          QStringLiteral("Subtitles (*.srt *.vtt)"));
        // An empty path means the file dialog was cancelled; the caller then leaves the current
        // file as it is.
        if (path.isEmpty()) return std::nullopt;
        return path;
    };

    connect(choose_, &QPushButton::clicked, this, [this] {
        // pickFile is a public member and may have been emptied, and calling an empty
        // std::function would throw.
        if (adding_ || reading_ || !pickFile) return;
        if (const auto path = pickFile()) chooseFile(*path);
    });
    connect(style_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        // An empty value means the chosen item was pressed again. The option stays as it was, and
        // refresh selects the item once more.
        if (!value.isEmpty()) options_.style = value;
        refresh();  // pressing the chosen item keeps it chosen
    });
    connect(position_, &ToggleGroup::valueChanged, this, [this](const QString& value) {
        if (!value.isEmpty()) options_.position = value;
        refresh();
    });
    connect(charsSlider_, &Slider::valuesChanged, this, [this](const QList<double>& values) {
        if (values.isEmpty()) return;
        options_.maxCharsPerLine = static_cast<int>(values.front());
        refresh();
    });
    charsField_->onCommit = [this](double value) {
        options_.maxCharsPerLine = static_cast<int>(value);
        refresh();
    };
    connect(replace_, &QCheckBox::toggled, this, [this](bool on) { options_.replaceExisting = on; });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(add_, &QPushButton::clicked, this, [this] { add(); });
    // Clears the file however the dialog was closed, so it opens again without one.
    connect(dialog(), &Dialog::openChanged, this, [this](bool open) {
        if (!open) clearFile();
    });
    // The count of late captions depends on the project's duration, so any change to the project
    // recomputes it.
    subscriptions_.push_back(project_.changed.connect([this](const model::ProjectPtr&) { refresh(); }));
    refresh();
}

ImportCaptionsDialog::~ImportCaptionsDialog() {
    // Let go first, so that a project change can't call refresh while the dialog is being taken
    // down.
    subscriptions_.clear();
    // The dialog hides as its base is taken down; nothing of this class is left to tell.
    disconnect(dialog(), nullptr, this, nullptr);
}

namespace {

// What reading a subtitle file gave: its cues, or the toast that refuses it.
struct FileReading {
    // Set only on success; when it is empty, the two error texts are filled instead.
    std::optional<engine::CaptionParseResult> read;
    QString errorTitle;
    QString errorDescription;
};

// Runs on a worker thread, so it touches no widget and returns the refusal as text for the
// window's thread to show. A file that can't be opened gets the same message as one without cues.
FileReading readSubtitleFile(const QString& path, const QString& name) {
    FileReading r;
    const QString none = name + QStringLiteral(" has no timed captions. Choose an SRT or VTT file.");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.errorTitle = QStringLiteral("No captions found");
        r.errorDescription = none;
        return r;
    }
    // Checked before reading, so an oversized file is never loaded; a file of exactly the limit is
    // accepted. The read below is capped as well, in case the file grows after this check.
    if (f.size() > engine::maxCaptionFileBytes) {
        r.errorTitle = QStringLiteral("That file is too large to be captions");
        r.errorDescription = QStringLiteral("Subtitle files are usually well under 5 MB.");
        return r;
    }
    engine::CaptionParseResult read = engine::parseCaptions(QString::fromUtf8(f.read(engine::maxCaptionFileBytes)));
    if (read.cues.empty()) {
        r.errorTitle = QStringLiteral("No captions found");
        r.errorDescription = none;
        return r;
    }
    r.read = std::move(read);
    return r;
}

}  // namespace

// Marks the dialog as busy, reads on a worker thread and finishes in a call queued to the
// application object, which doesn't depend on the dialog still existing. The worker only carries
// the guarded pointer along; it is tested and used in the queued call. It doesn't check adding_ or
// reading_ itself, as the button's handler does that.
void ImportCaptionsDialog::chooseFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    reading_ = true;
    refresh();
    // A large file takes a moment to read: away from the window.
    QPointer<ImportCaptionsDialog> self(this);
    (void)QtConcurrent::run([self, path, name] {
        // Shared, so the queued call can move the cues out of the result instead of copying them.
        auto reading = std::make_shared<FileReading>(readSubtitleFile(path, name));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, name, reading] {
                if (!self) return;
                self->reading_ = false;
                // Closing the dialog let go of the file, even one still being read.
                if (!self->dialog()->isOpen()) {
                    self->refresh();
                    Q_EMIT self->fileRead();
                    return;
                }
                // A refused file leaves file_ untouched, so an earlier good choice stays in place.
                if (reading->read)
                    self->file_ = ChosenFile{name, std::move(*reading->read)};
                else
                    self->toasts_.error(reading->errorTitle, reading->errorDescription);
                self->refresh();
                Q_EMIT self->fileRead();
            },
            Qt::QueuedConnection);
    });
}

// Without a file there is nothing to show differently, so refresh is skipped. A file still being
// read isn't in file_ yet; chooseFile drops it on arrival if the dialog is closed.
void ImportCaptionsDialog::clearFile() {
    if (!file_) return;
    file_.reset();
    refresh();
}

// Safe to call after any change of state, since it derives every text, visibility and enabled
// state afresh from options_, file_, the two flags and the project.
void ImportCaptionsDialog::refresh() {
    style_->setValue(options_.style);
    position_->setValue(options_.position);
    // Skipped when the slider already shows the value. A slider value of 32.6 would be stored as
    // 32, differ here, and move the slider to 32.
    if (charsSlider_->values() != QList<double>{double(options_.maxCharsPerLine)})
        charsSlider_->setValues({double(options_.maxCharsPerLine)});
    charsField_->setValue(options_.maxCharsPerLine);
    replace_->setChecked(options_.replaceExisting);

    if (file_) {
        fileTitle_->setText(file_->name);
        fileSummary_->setText(captionFileSummary(file_->read));
        fileSummary_->show();
        choose_->setText(QStringLiteral("Change"));
    } else {
        fileTitle_->setText(QStringLiteral("Choose an SRT or VTT file"));
        fileSummary_->hide();
        choose_->setText(QStringLiteral("Choose file"));
    }
    choose_->setAccessibleName(choose_->text());

    int late = 0;
    const double projectMs = model::projectDurationMs(*project_.project());
    const std::vector<engine::CaptionCue>* cues = file_ ? &file_->read.cues : nullptr;
    if (cues) {
        // Only cues up to the import limit are counted as late; the rest are covered by the limit
        // note.
        const size_t used = std::min(cues->size(), static_cast<size_t>(engine::maxCaptionCues));
        // A cue starting exactly at the end counts as late. In a project of 10000 ms, cues
        // starting at 9000, 10000 and 12000 add 0, 1 and 1, giving 2.
        for (size_t i = 0; i < used; ++i) late += (*cues)[i].startMs >= projectMs;
    }
    lateNote_->setText(late > 0 ? captionsLateNote(late, projectMs) : QString());
    lateNote_->setVisible(late > 0);
    const bool overLimit = cues && cues->size() > static_cast<size_t>(engine::maxCaptionCues);
    limitNote_->setText(overLimit ? captionsLimitNote() : QString());
    limitNote_->setVisible(overLimit);

    // The button gets the file's full number of cues, even above the limit.
    add_->setText(addCaptionsButtonText(cues ? std::optional<int>(static_cast<int>(cues->size())) : std::nullopt, adding_));
    add_->setAccessibleName(add_->text());
    add_->setEnabled(file_ && !adding_ && !reading_);
    cancel_->setAccessibleName(cancel_->text());
    cancel_->setEnabled(!adding_);
    choose_->setEnabled(!adding_ && !reading_);
}

// Sets adding_ and lets the event loop run once before importing. The timer is bound to the
// dialog, so nothing runs if the dialog is destroyed first.
void ImportCaptionsDialog::add() {
    if (!file_ || adding_ || reading_) return;
    adding_ = true;
    refresh();
    // The window shows "Adding…" before the work starts.
    QTimer::singleShot(0, this, [this] {
        if (!file_) {  // the file was let go of meanwhile (the dialog closed)
            adding_ = false;
            refresh();
            Q_EMIT addFinished();
            return;
        }
        // A copy, so the cues stay valid if file_ is cleared while the import runs.
        const std::vector<engine::CaptionCue> cues = file_->read.cues;
        // Stays empty when the import throws; the dialog then remains open with its file, ready
        // for another try.
        std::optional<engine::CaptionImportResult> result;
        try {
            result = engine::importCaptions(project_, cues, options_);
        } catch (const std::exception& e) {
            toasts_.error(QStringLiteral("Couldn't add captions"), QString::fromUtf8(e.what()));
        }
        // Cleared before the dialog is closed below, because reject and closeEvent refuse while it
        // is set.
        adding_ = false;
        if (result) {
            const CaptionsToast toast = captionsImportToast(*result);
            if (toast.error) {
                toasts_.error(toast.title, toast.description);
            } else {
                toasts_.success(toast.title, toast.description);
                // Reset before closing, so the clearFile call that closing triggers returns early
                // and the refresh below does the update.
                file_.reset();
                dialog()->setOpen(false);
            }
        }
        refresh();
        Q_EMIT addFinished();
    });
}

void ImportCaptionsDialog::changeEvent(QEvent* event) {
    DialogContent::changeEvent(event);
    // The quieter texts take the colours of the theme now in use.
    if (event->type() != QEvent::PaletteChange || restyling_) return;
    // Recolouring sets palettes, so the flag keeps a palette change arriving meanwhile from
    // starting a second pass.
    restyling_ = true;
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->property("captionsMuted").toBool()) setMuted(label);
        if (label->property("captionsWarning").toBool()) setWarning(label);
    }
    restyling_ = false;
}

void ImportCaptionsDialog::reject() {
    if (adding_) return;  // can't be closed while adding
    DialogContent::reject();
}

// Covers closing through the window, as reject covers Cancel; both have to refuse while captions
// are being added.
void ImportCaptionsDialog::closeEvent(QCloseEvent* event) {
    if (adding_) {
        event->ignore();
        return;
    }
    DialogContent::closeEvent(event);
}

}  // namespace tovasco::ui
