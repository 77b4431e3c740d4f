/*
 * Builds the application's dialogs and keeps them in line with the editor's stores. In the
 * preferences dialog a control writes to a store, the store's change signal calls refresh(), and
 * refresh() puts the stored values back into the controls. PromptDialogs shows a dialog for the
 * pending prompt and hands the choice back to the prompt store. AppDialogs creates its dialogs
 * once and opens or closes them to match flags in the dialog store, so other code opens a dialog
 * by setting its flag rather than by calling it.
 */
#include "shell/dialogs.h"

#include "document/factories.h"
#include "features/timeline/captions_dialog.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "files/prompts.h"
#include "shell/editor.h"
#include "shell/primitives/select.h"
#include "shell/primitives/toggle_group.h"
#include "shell/shortcuts_dialog.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

// Resources of static libraries are registered by hand.
static void initShellResources() {
    // Q_INIT_RESOURCE must not be expanded inside a namespace, which is why this helper stands
    // outside tovasco::ui. It has to run before a dialog reads an embedded resource.
    Q_INIT_RESOURCE(notices);
    Q_INIT_RESOURCE(host);
}

namespace tovasco::ui {

namespace {

// Fifteen significant digits are as many as a double is sure to keep, so 0.1 shows as "0.1" and
// not with a tail of rounding digits, and 1920 shows without decimals.
QString numberText(double value) { return QString::number(value, 'g', 15); }

// A row: label and optional hint on the left, the control on the right.
QWidget* preferenceRow(const QString& label, QLabel** hintOut, const QString& hint, QWidget* control) {
    // The row starts without a parent and gets one when the caller adds it to a layout. The labels
    // and the control become its children through the row's own layout.
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 6, 0, 6);
    box->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(label);
    title->setProperty("slot", "preference-label");
    QFont f = title->font();
    f.setWeight(QFont::Medium);
    title->setFont(f);
    texts->addWidget(title);
    auto* hintLabel = new QLabel(hint);
    hintLabel->setTextFormat(Qt::PlainText);  // the export folder's path, as it is named
    hintLabel->setProperty("muted", true);
    hintLabel->setWordWrap(true);
    QPalette pal = hintLabel->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    hintLabel->setPalette(pal);
    QFont hf = hintLabel->font();
    hf.setPixelSize(12);
    hintLabel->setFont(hf);
    // An empty hint is hidden so that it takes no space. Setting its text later does not show it
    // again, so a row whose hint changes must start with some text.
    hintLabel->setVisible(!hint.isEmpty());
    texts->addWidget(hintLabel);
    if (hintOut) *hintOut = hintLabel;
    box->addLayout(texts, 1);
    box->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// A preset labelled "Wide" of 1920 by 1080 gives "Wide · 1920 × 1080".
QString presetLabel(const model::CanvasPreset& p) {
    return QStringLiteral("%1 · %2 × %3").arg(p.label).arg(p.width).arg(p.height);
}

}  // namespace

// ---- NumberField

NumberField::NumberField(const QString& accessibleName, double lo, double hi, bool whole, QWidget* parent)
    : Input(parent), lo_(lo), hi_(hi), whole_(whole) {
    setAccessibleName(accessibleName);
    setFixedWidth(88);
    // Enter and loss of focus both go through commit(), so the same limits apply either way.
    connect(this, &QLineEdit::returnPressed, this, &NumberField::commit);
}

// The new value is always stored, but text the user is still typing is left alone. If "12" has
// been typed over 1920 and a refresh arrives, the field keeps "12" while value_ takes the
// refreshed number, which commit() falls back on if the text is rejected.
void NumberField::setValue(double value) {
    value_ = value;
    if (!hasFocus() || !isModified()) setText(numberText(value));
}

// A number typed and then left with Tab or a click is kept as if Enter had been pressed. There is
// no test for a change, so onCommit also receives an unchanged number when the field is merely
// left.
void NumberField::focusOutEvent(QFocusEvent* event) {
    commit();
    Input::focusOutEvent(event);
}

// commitNumberText gets the limits and the whole-number flag and returns nothing for text it
// rejects; in that case onCommit isn't called and the last value stays.
void NumberField::commit() {
    const auto committed = commitNumberText(text(), lo_, hi_, whole_);
    // Cleared before onCommit runs, because that can lead back through the preferences to
    // setValue(), which leaves the text of a focused, modified field alone.
    setModified(false);
    if (committed) {
        value_ = *committed;
        if (onCommit) onCommit(*committed);
    }
    // Serves both outcomes: an accepted number is shown in its normal form, and rejected text
    // gives way to the last value.
    setText(numberText(value_));
}

// ---- PreferencesDialog

namespace {

// Stores the new-project size and length as `change` leaves them; the preset
// stays only when `keepPreset` says so.
void updateNewProject(Editor& editor, bool keepPreset, const std::function<void(model::Json&)>& change) {
    const auto& np = editor.preferences().preferences().newProject;
    // All three fields are written each time, so changing one carries the others along. Setting
    // the width to 800 on a stored 1920 × 1080 leaves 800 × 1080 with the same frame length.
    model::Json next{{"width", np.width}, {"height", np.height}, {"frameSeconds", np.frameSeconds}};
    // Done before `change` runs, so `change` has the last word and can still set another preset.
    if (keepPreset && np.presetId) next["presetId"] = np.presetId->toStdString();
    change(next);
    editor.preferences().update({{"newProject", next}});
}

}  // namespace

// Creates the rows from top to bottom and connects each control to its store. The subscriptions
// and the first refresh() come last, since refresh() touches controls from nearly every row and
// these must exist by then.
PreferencesDialog::PreferencesDialog(Editor& editor, QWidget* parent) : DialogContent(parent), editor_(editor) {
    setTitle(QStringLiteral("Preferences"));
    setDescription(QStringLiteral("Changes apply right away and are kept for next time."));
    setMinimumWidth(520);

    theme_ = new ToggleGroup(ToggleGroup::Single);
    theme_->setVariant(ToggleVariant::Outline);
    theme_->setSize(ToggleSize::Sm);
    theme_->setSpacing(0);
    theme_->addItem("light", "Light");
    theme_->addItem("dark", "Dark");
    theme_->addItem("system", "System");
    for (auto* item : theme_->items()) item->setAccessibleName(item->text());
    theme_->setAccessibleName(QStringLiteral("Theme"));
    // An empty value means that no item is chosen any more. One theme always has to be in force,
    // so the current one is selected again and nothing is stored.
    connect(theme_, &ToggleGroup::valueChanged, this, [this](const QString& v) {
        if (v.isEmpty()) theme_->setValue(editor_.theme().theme());
        else editor_.theme().setTheme(v);
    });
    body()->addWidget(preferenceRow("Theme", nullptr, {}, theme_));

    launch_ = new ToggleGroup(ToggleGroup::Single);
    launch_->setVariant(ToggleVariant::Outline);
    launch_->setSize(ToggleSize::Sm);
    launch_->setSpacing(0);
    launch_->addItem("blank", "Blank project");
    launch_->addItem("last", "Last session");
    for (auto* item : launch_->items()) item->setAccessibleName(item->text());
    launch_->setAccessibleName(QStringLiteral("When the app starts"));
    // As with the theme, an empty choice is not stored; refresh() selects the saved one again.
    connect(launch_, &ToggleGroup::valueChanged, this, [this](const QString& v) {
        if (v.isEmpty()) refresh();
        else editor_.preferences().update({{"launch", v.toStdString()}});
    });
    body()->addWidget(preferenceRow("When the app starts", nullptr, "Open a blank project, or pick up the last one.", launch_));

    size_ = new Select;
    size_->setAccessibleName(QStringLiteral("New project size"));
    // The list shows each preset's size; the closed select only its name.
    for (const auto& p : model::canvasPresets()) size_->addItem(presetLabel(p), p.id, p.label);
    // No preset may use the id "custom": the handler below relies on finding no preset for it, and
    // refresh() selects this entry by it.
    size_->addItem(QStringLiteral("Custom"), QStringLiteral("custom"));
    size_->setMinimumWidth(220);
    connect(size_, &Select::valueChanged, this, [this](const QString& v) {
        // Choosing "Custom" keeps the size and drops the preset.
        updateNewProject(editor_, false, [&](model::Json& next) {
            // updateNewProject has left the old preset out, so a match has to put in its own id
            // together with its size. Without a match `next` stays as it was given.
            if (const model::CanvasPreset* p = model::findCanvasPreset(v)) {
                next["presetId"] = p->id.toStdString();
                next["width"] = p->width;
                next["height"] = p->height;
            }
        });
    });
    body()->addWidget(preferenceRow("New project size", nullptr, {}, size_));

    auto* custom = new QWidget;
    auto* customBox = new QHBoxLayout(custom);
    customBox->setContentsMargins(0, 0, 0, 0);
    customBox->setSpacing(8);
    width_ = new NumberField(QStringLiteral("New project width"), 16, 4096, true);
    height_ = new NumberField(QStringLiteral("New project height"), 16, 4096, true);
    customBox->addWidget(width_);
    customBox->addWidget(new QLabel(QStringLiteral("×")));
    customBox->addWidget(height_);
    // A typed size is a custom one.
    auto commitSize = [this](const char* field, double value) {
        // The field name is used as a key and must be one of those updateNewProject writes. The
        // other dimension keeps its stored value.
        updateNewProject(editor_, false, [&](model::Json& next) { next[field] = value; });
    };
    width_->onCommit = [commitSize](double v) { commitSize("width", v); };
    height_->onCommit = [commitSize](double v) { commitSize("height", v); };
    // The limits in this hint repeat those given to the two fields above and must be changed
    // together with them.
    customRow_ = preferenceRow("Custom size", nullptr, QStringLiteral("16 to %1 px").arg(4096), custom);
    body()->addWidget(customRow_);

    frameSeconds_ = new NumberField(QStringLiteral("New frame length"), 0.1, 60, false);
    frameSeconds_->onCommit = [this](double v) {
        // The preset is kept because the frame length has no bearing on the canvas size.
        updateNewProject(editor_, true, [&](model::Json& next) { next["frameSeconds"] = v; });
    };
    body()->addWidget(preferenceRow("New frame length", nullptr, "Seconds", frameSeconds_));

    autosave_ = new Select;
    autosave_->setAccessibleName(QStringLiteral("Autosave"));
    // The option's value, not its label, is what gets stored, and refresh() selects the entry by
    // that same value.
    for (const auto& o : engine::autosaveOptions) autosave_->addItem(QString::fromUtf8(o.label), QString::fromLatin1(o.value));
    autosave_->setMinimumWidth(220);
    connect(autosave_, &Select::valueChanged, this,
            [this](const QString& v) { editor_.preferences().update({{"autosave", v.toStdString()}}); });
    body()->addWidget(preferenceRow("Autosave", nullptr, "How soon a recovery copy is written after a change.", autosave_));

    auto* folderButtons = new QWidget;
    auto* folderBox = new QHBoxLayout(folderButtons);
    folderBox->setContentsMargins(0, 0, 0, 0);
    folderBox->setSpacing(8);
    auto* choose = new Button(QStringLiteral("Choose…"), ButtonVariant::Outline, ButtonSize::Sm);
    choose->setAccessibleName(QStringLiteral("Choose…"));
    exportReset_ = new Button(QStringLiteral("Reset"), ButtonVariant::Ghost, ButtonSize::Sm);
    exportReset_->setAccessibleName(QStringLiteral("Reset"));
    folderBox->addWidget(choose);
    folderBox->addWidget(exportReset_);
    connect(choose, &QPushButton::clicked, this, [this] {
        engine::FilePlatform* platform = engine::getFilePlatform();
        if (!platform) return;
        std::optional<QString> folder;
        // An exception must not leave a Qt slot, so a failing folder picker ends in a toast and
        // the stored folder stays as it was.
        try {
            folder = platform->pickFolder();
        } catch (const std::exception& e) {
            editor_.toasts().error(QStringLiteral("Couldn't choose the folder"), QString::fromUtf8(e.what()));
            return;
        }
        // No folder means that nothing was picked, and the setting is left untouched.
        if (folder) editor_.preferences().update({{"exportFolder", folder->toStdString()}});
    });
    // Null stands for no folder. Once the preference holds none, refresh() shows "Ask every time"
    // and hides this button.
    connect(exportReset_, &QPushButton::clicked, this, [this] { editor_.preferences().update({{"exportFolder", nullptr}}); });
    // Starts with a visible hint on purpose: refresh() replaces its text through exportHint_ but
    // never its visibility.
    exportRow_ = preferenceRow("Export folder", &exportHint_, "Ask every time", folderButtons);
    body()->addWidget(exportRow_);

    auto* restore = new Button(QStringLiteral("Restore defaults"), ButtonVariant::Outline);
    restore->setAccessibleName(QStringLiteral("Restore defaults"));
    connect(restore, &QPushButton::clicked, this, [this] { editor_.preferences().reset(); });
    auto* done = new Button(QStringLiteral("Done"));
    done->setAccessibleName(QStringLiteral("Done"));
    // Only closes the dialog, as the controls have stored their changes already and there is
    // nothing left to apply.
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer()->addButton(restore);
    footer()->addButton(done);

    // The theme lives in a store of its own, so both stores are watched. A change made elsewhere
    // while the dialog is open shows up here as well.
    subscriptions_.push_back(editor_.preferences().changed.connect([this] { refresh(); }));
    subscriptions_.push_back(editor_.theme().changed.connect([this] { refresh(); }));
    refresh();
}

// The fields still exist at this point, since Qt deletes child widgets later, in the base class
// destructor. Their callbacks capture `this`, which would no longer be a PreferencesDialog by
// then.
PreferencesDialog::~PreferencesDialog() {
    // A field losing focus while the dialog goes away commits nothing.
    for (NumberField* field : {width_, height_, frameSeconds_}) field->onCommit = nullptr;
    subscriptions_.clear();
}

// Copies the stored state into the controls. It runs after each change in either store and again
// before the dialog is shown.
void PreferencesDialog::refresh() {
    const engine::Preferences& p = editor_.preferences().preferences();
    theme_->setValue(editor_.theme().theme());
    launch_->setValue(p.launch);
    // A stored id that matches no preset is treated like a missing one: the select shows "Custom"
    // and the size row appears, so the stored size can still be seen and edited.
    const bool known = p.newProject.presetId && model::findCanvasPreset(*p.newProject.presetId);
    size_->setValue(known ? *p.newProject.presetId : QStringLiteral("custom"));
    customRow_->setVisible(!known);
    width_->setValue(p.newProject.width);
    height_->setValue(p.newProject.height);
    frameSeconds_->setValue(p.newProject.frameSeconds);
    autosave_->setValue(p.autosave);
    engine::FilePlatform* platform = engine::getFilePlatform();
    // The row is shown only where the platform reports that it can export to a folder; without a
    // platform it is hidden.
    exportRow_->setVisible(platform && platform->capabilities().exportFolder);
    exportHint_->setText(p.exportFolder ? *p.exportFolder : QStringLiteral("Ask every time"));
    exportReset_->setVisible(p.exportFolder.has_value());
}

// ---- AboutDialog

namespace {

// Draws at twice the size for sharp edges on dense screens. For 80 the pixmap has 160 × 160
// pixels, while the ratio of 2 lets the painter work in 80 × 80 units; the corner radius is 80 ×
// 0.23 = 18.4.
QPixmap roundedIcon(int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    // A new pixmap has undefined content, and the corners outside the clip are never painted, so
    // they must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer icon(QStringLiteral(":/tovasco/motion-icon.svg"));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.23, size * 0.23);
    p.setClipPath(clip);
    if (icon.isValid()) icon.render(&p, QRectF(0, 0, size, size));
    return pixmap;
}

}  // namespace

AboutDialog::AboutDialog(Editor& editor, QWidget* parent) : DialogContent(parent), editor_(editor) {
    // Has to come before roundedIcon(), which reads the icon from the embedded resources.
    initShellResources();
    setMinimumWidth(380);
    auto* icon = new QLabel;
    icon->setPixmap(roundedIcon(80));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAccessibleName(kProductName);
    body()->addWidget(icon);
    setTitle(kProductName);
    title()->setAlignment(Qt::AlignCenter);
    // The dialog's own title label is placed in the body so that it stands below the icon.
    body()->addWidget(title());
    auto* version = new QLabel(QStringLiteral("Version ") + kAppVersion);
    version->setAlignment(Qt::AlignCenter);
    body()->addWidget(version);
    auto* copyright = new QLabel(QStringLiteral("© 2026 Tovasco. All rights reserved."));
    copyright->setAlignment(Qt::AlignCenter);
    // Besides letting the user copy the line, this flag is how refresh() finds the label to
    // recolour. Without it the text would keep the colour it got here.
    copyright->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = copyright->font();
    small.setPixelSize(12);
    copyright->setFont(small);
    QPalette muted = copyright->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    copyright->setPalette(muted);
    body()->addWidget(copyright);
    auto* licenses = new Button(QStringLiteral("Open-source licenses"), ButtonVariant::Link, ButtonSize::Sm);
    licenses->setAccessibleName(QStringLiteral("Open-source licenses"));
    // The id must be the one AppDialogs binds to the licenses dialog, as the request goes through
    // the store and not straight to that dialog.
    connect(licenses, &QPushButton::clicked, this, [this] { editor_.openDialog(QStringLiteral("licenses")); });
    body()->addWidget(licenses, 0, Qt::AlignHCenter);
    refresh();
}

void AboutDialog::refresh() {
    // The muted colour follows the theme.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->textInteractionFlags() & Qt::TextSelectableByMouse) {
            // Starts from the application's palette because the label's own still carries the
            // colour set for the earlier theme.
            QPalette muted = QApplication::palette();
            muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
            label->setPalette(muted);
        }
}

// ---- LicensesDialog

LicensesDialog::LicensesDialog(QWidget* parent) : DialogContent(parent) {
    initShellResources();
    setTitle(QStringLiteral("Open-source licenses"));
    setDescription(QStringLiteral("Tovasco Motion is built with these open-source libraries, fonts and icons."));
    setMinimumWidth(640);
    // The status line and the text take turns: until load() succeeds only the status shows,
    // afterwards only the text.
    status_ = new QLabel(QStringLiteral("Loading…"));
    body()->addWidget(status_);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setAccessibleName(QStringLiteral("License text"));
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    text_->setFont(mono);
    text_->setVisible(false);
    body()->addWidget(text_, 1);
}

// Reads the whole file in one go each time the dialog is about to open. Both outcomes set the
// visibility of both widgets, so a success after a failure, or the reverse, leaves no stale text
// on screen.
void LicensesDialog::load() {
    QFile file(source_);
    if (!file.open(QIODevice::ReadOnly)) {
        // Opening the dialog again tries again.
        status_->setText(QStringLiteral("The license list couldn't be loaded."));
        status_->setVisible(true);
        text_->setVisible(false);
        return;
    }
    text_->setPlainText(QString::fromUtf8(file.readAll()));
    status_->setVisible(false);
    text_->setVisible(true);
    // Limits the text to eight tenths of the parent window's height, so 1000 pixels give 800. The
    // multiplication comes first because 8 / 10 in whole numbers is 0. Without a parent no limit
    // is set.
    if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr) text_->setMaximumHeight(w->height() * 8 / 10);
}

// isVisible() is also false while the dialog itself is hidden, so before it is opened this returns
// the status text even if load() has succeeded.
QString LicensesDialog::shownText() const { return text_->isVisible() ? text_->toPlainText() : status_->text(); }

// ---- PromptDialogs

PromptDialogs::PromptDialogs(Editor& editor, QWidget* window) : QObject(window), editor_(editor), window_(window) {
    // Subscribes first and then syncs once, so a prompt that was already pending is shown too.
    subscription_ = editor_.prompts().changed.connect([this] { sync(); });
    sync();
}

// The subscription goes first so that no new dialog is built during teardown. The dialog is a
// child of the window and may be gone already, in which case dialog_ is null.
PromptDialogs::~PromptDialogs() {
    subscription_.reset();
    if (dialog_) delete dialog_.data();
}

// Hands the choice to the prompt store; no value means that the user gave none. The flag drops a
// second answer that arrives while the first is still being delivered, for example from a dialog
// closing as a result of it.
void PromptDialogs::answer(const std::optional<QString>& value) {
    if (answering_) return;
    answering_ = true;
    editor_.prompts().answerPrompt(value);
    answering_ = false;
}

// Replaces whatever is shown with a new dialog for the pending prompt, or with nothing if there is
// none. The old dialog is never reused, so its texts and handlers can't carry over to the next
// prompt.
void PromptDialogs::sync() {
    const auto& pending = editor_.prompts().pending();
    if (dialog_) {
        // The order matters. Disconnecting before hiding keeps the old dialog's closing from being
        // taken as an answer to the next prompt. The deletion is deferred because this can run
        // inside a click handler of one of that dialog's own buttons.
        DialogContent* old = dialog_;
        dialog_ = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!pending) return;

    using Kind = engine::PendingPrompt::Kind;
    // What closing without a choice (Escape, the corner button) answers.
    std::optional<QString> dismissed;
    DialogContent* dialog = nullptr;
    // These two kinds share the alert layout. Any other kind falls through to the file name
    // dialog, so a new kind needs a branch of its own.
    if (pending->kind == Kind::Unsaved || pending->kind == Kind::Recovery) {
        auto* alert = new AlertDialogContent(window_);
        if (pending->kind == Kind::Unsaved) {
            alert->setTitle(QStringLiteral("Save changes to “%1”?").arg(pending->projectName));
            alert->setDescription(QStringLiteral("Your changes will be lost if you don't save them."));
            Button* cancel = alert->cancel(QStringLiteral("Cancel"));
            auto* discard = new Button(QStringLiteral("Don't save"), ButtonVariant::Outline);
            alert->footer()->addButton(discard);
            Button* save = alert->action(QStringLiteral("Save"));
            // The strings are the answers the prompt store receives and are separate from the
            // button texts: "Don't save" answers "discard".
            for (auto [button, value] : {std::pair{static_cast<QPushButton*>(cancel), "cancel"},
                                         std::pair{static_cast<QPushButton*>(discard), "discard"},
                                         std::pair{static_cast<QPushButton*>(save), "save"}}) {
                button->setAccessibleName(button->text());
                const QString v = QString::fromLatin1(value);
                connect(button, &QPushButton::clicked, this, [this, v] { answer(v); });
            }
            // Closing the dialog counts as "Cancel", not as a decision to drop the changes.
            dismissed = QStringLiteral("cancel");
        } else {
            alert->setTitle(pending->title);
            alert->setDescription(pending->description);
            Button* discard = alert->cancel(QStringLiteral("Discard"));
            Button* recover = alert->action(QStringLiteral("Recover"));
            discard->setAccessibleName(discard->text());
            recover->setAccessibleName(recover->text());
            connect(discard, &QPushButton::clicked, this, [this] { answer(QStringLiteral("discard")); });
            connect(recover, &QPushButton::clicked, this, [this] { answer(QStringLiteral("recover")); });
            // The recovery prompt has no third choice, so closing it gives the same answer as its
            // "Discard" button.
            dismissed = QStringLiteral("discard");
        }
        dialog = alert;
    } else {
        auto* box = new DialogContent(window_);
        box->setTitle(QStringLiteral("Save as"));
        box->setDescription(QStringLiteral("Your browser will put the file in its downloads folder."));
        auto* field = new Input(pending->suggested);
        field->setAccessibleName(QStringLiteral("File name"));
        box->body()->addWidget(field);
        auto* cancel = new Button(QStringLiteral("Cancel"), ButtonVariant::Outline);
        auto* save = new Button(QStringLiteral("Save"));
        cancel->setAccessibleName(cancel->text());
        save->setAccessibleName(save->text());
        box->footer()->addButton(cancel);
        box->footer()->addButton(save);
        auto update = [field, save] { save->setEnabled(!field->text().trimmed().isEmpty()); };
        // Run once by hand because textChanged isn't sent for the suggested name, which may be
        // blank.
        update();
        connect(field, &QLineEdit::textChanged, save, update);
        // Tests the name again because Enter in the field gets here without the Save button, even
        // while that is disabled. A name typed as " clip " is answered as "clip".
        auto submit = [this, field] {
            const QString name = field->text().trimmed();
            if (!name.isEmpty()) answer(name);
        };
        connect(save, &QPushButton::clicked, this, submit);
        connect(field, &QLineEdit::returnPressed, this, submit);
        // Gives no value, and `dismissed` stays empty in this branch, so Escape and "Cancel"
        // answer alike.
        connect(cancel, &QPushButton::clicked, this, [this] { answer(std::nullopt); });
        // Waits for the event loop so that the focus is set after open() has shown the dialog.
        // With the field as context object, the call is dropped if the field is deleted first.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
        dialog = box;
    }
    // sync() and the destructor delete the dialog, so it must not delete itself on closing as
    // well.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(dialog, &QDialog::rejected, this, [this, dismissed] { answer(dismissed); });
    dialog_ = dialog;
    // open() returns at once, so the answer comes later through the handlers connected above.
    dialog->open();
}

// ---- AppDialogs

AppDialogs::AppDialogs(Editor& editor, QWidget* window) : QObject(window), editor_(editor) {
    // The dialogs are created once as children of the window and are shown and hidden from then
    // on, so their widgets live as long as the window does.
    preferences_ = new PreferencesDialog(editor, window);
    about_ = new AboutDialog(editor, window);
    licenses_ = new LicensesDialog(window);
    // The shortcuts dialog follows its own flag in the dialog store.
    shortcuts_ = new KeyboardShortcutsDialog(editor, window);
    captions_ = new ImportCaptionsDialog(editor.project(), editor.toasts(), window);
    // sync() and the loop below work from this table, so a further dialog with a flag in the store
    // needs an entry here. The id must be the one used when opening it.
    bound_ = {{preferences_.data(), "preferences"},
              {about_.data(), "about"},
              {licenses_.data(), "licenses"},
              {captions_.data(), "captions"}};
    for (const auto& [dialog, id] : bound_) {
        // The copy gives the handler a string of its own instead of a reference into bound_.
        const QString dialogId = id;
        // However a dialog is closed, its flag is cleared. Otherwise the store would still call it
        // open, and the next sync() would bring it back.
        connect(dialog, &QDialog::finished, this, [this, dialogId] { editor_.dialogs().setDialogOpen(dialogId, false); });
    }
    subscription_ = editor_.dialogs().changed.connect([this] { sync(); });
    sync();
}

// Only the subscription is ended here, as the dialogs belong to the window.
AppDialogs::~AppDialogs() { subscription_.reset(); }

KeyboardShortcutsDialog* AppDialogs::shortcuts() const { return shortcuts_; }

ImportCaptionsDialog* AppDialogs::captions() const { return captions_; }

// Compares each flag with what is on screen and acts only where they differ. Closing a dialog
// clears its flag, which may lead back here, but by then the two agree and nothing more happens.
// If the flag moves from "about" to "licenses", the first loop closes one and the second opens the
// other.
void AppDialogs::sync() {
    // Close first, so the one to open comes up alone.
    for (const auto& [dialog, id] : bound_)
        if (dialog && !editor_.dialogs().isOpen(id) && dialog->isVisible()) dialog->done(QDialog::Rejected);
    for (const auto& [dialog, id] : bound_) {
        if (!dialog || !editor_.dialogs().isOpen(id) || dialog->isVisible()) continue;
        // Content is brought up to date just before the dialog is shown: the controls from the
        // stores, the muted colour from the theme and the license text from its file.
        if (dialog == preferences_) preferences_->refresh();
        if (dialog == about_) about_->refresh();
        if (dialog == licenses_) licenses_->load();
        dialog->open();
    }
}

}  // namespace tovasco::ui
