/*
 * Shows the choosers for the sheet, its columns and the pictures, and turns what the user picks
 * into a new VersionsSource. A picked value goes through update, which stores it, rebuilds the
 * body and emits changed; setProject and setValue rebuild without emitting. The body is not
 * patched in place: rebuild discards it and draws a new one from project_, value_, pictures_ and
 * reading_, so these have to be set before the call. Pictures are read and decoded on a worker
 * thread and come back through a call queued to the window's thread.
 */
#include "features/export/ui/spreadsheet_panel.h"

#include "media/media_import.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tovasco::ui {

using namespace engine;

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A column chooser: the empty choice (value "-1") then the sheet's columns by index.
Select* columnSelect(const QString& accessibleName, const QString& emptyChoice,
                     const std::vector<QString>& headers, std::optional<int> current, QWidget* parent) {
    auto* select = new Select(parent);
    select->setAccessibleName(accessibleName);
    // Item values are column indexes as text. With the headers Title and Photo they are "-1", "0"
    // and "1", and a missing `current` selects "-1".
    select->addItem(emptyChoice, QString("-1"));
    for (size_t i = 0; i < headers.size(); ++i) select->addItem(headers[i], QString::number(i));
    select->setValue(QString::number(current.value_or(-1)));
    return select;
}

// Reverses the values columnSelect gives its items: "1" becomes column 1, while "-1" and text that
// is no number become no column.
std::optional<int> chosenColumn(const QString& value) {
    bool ok = false;
    const int column = value.toInt(&ok);
    if (!ok || column < 0) return std::nullopt;
    return column;
}

}  // namespace

SpreadsheetPanel::SpreadsheetPanel(AssetStore& store, QWidget* parent) : QWidget(parent), store_(store) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // An empty path means the dialog was cancelled. It is passed on as no choice, and the click
    // handlers then leave everything as it was.
    pickSpreadsheet = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, "Spreadsheet file", QString(),
                                                          "Spreadsheets (*.csv *.tsv *.txt)");
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    pickPictures = [this] {
        return QFileDialog::getOpenFileNames(this, "Add pictures", QString(),
                                             "Pictures (*.png *.jpg *.jpeg *.webp *.gif *.svg *.avif *.bmp)");
    };
    pickFolder = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getExistingDirectory(this, "Choose a folder");
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    rebuild();
}

SpreadsheetPanel::~SpreadsheetPanel() {
    // Retired bodies have no parent, so the panel's own destruction would not reach them. Those
    // the event loop has already deleted read as null here, and deleting null does nothing.
    for (const QPointer<QWidget>& old : retired_) delete old.data();
}

void SpreadsheetPanel::setProject(model::ProjectPtr project) {
    project_ = std::move(project);
    rebuild();
}

void SpreadsheetPanel::setValue(std::optional<VersionsSource> value) {
    value_ = std::move(value);
    // An empty value leaves pictures_ alone, so pictures added before a sheet is chosen are still
    // there when one is loaded.
    if (value_) pictures_ = value_->images;
    rebuild();
}

// Takes the new value whole, so handlers edit a copy of value_ and pass it in. The signal goes out
// last, when value_ and the controls already agree.
void SpreadsheetPanel::update(VersionsSource next) {
    value_ = std::move(next);
    rebuild();
    Q_EMIT changed(value_);
}

void SpreadsheetPanel::loadSpreadsheetFile(const QString& path) {
    if (!project_) return;
    // The engine prefix is needed because this method has the same name and would hide the free
    // function. The pictures added so far go along, so the new source starts with them.
    const SpreadsheetLoad load =
        engine::loadSpreadsheetFile(path, *project_, pictures_);
    // A sheet that can't be loaded only raises the toast; the one loaded earlier stays in use.
    if (!load.source) {
        Q_EMIT toast("error", load.error);
        return;
    }
    update(*load.source);
}

// `read` runs on the worker thread and must not touch the panel or its widgets. `done` runs on the
// window's thread after the results are in place, and not at all if the panel is gone by then.
void SpreadsheetPanel::importInBackground(std::function<std::vector<MediaFile>()> read, std::function<void()> done) {
    // Set before the rebuild so that the new body has its picture buttons disabled. The import
    // starts from a copy of pictures_ and replaces the whole map at the end, so a second one
    // running alongside would lose the first one's entries.
    reading_ = true;
    rebuild();
    const MergePictures before = pictures_;
    QPointer<SpreadsheetPanel> self(this);
    // Decoding happens in a store of its own; the pictures join the project's
    // store on the window's thread.
    auto staging = std::make_shared<AssetStore>();
    (void)QtConcurrent::run([self, read = std::move(read), done = std::move(done), before, staging]() mutable {
        AddedPictures added = addMergePictures(read(), before, *staging);
        // The call is queued on the application object, not on the panel, because the panel may be
        // destroyed while the worker is still reading. `self` is looked at only inside the queued
        // call, on the thread where the panel lives and dies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, added = std::move(added), done = std::move(done), staging]() mutable {
                if (!self) return;
                // The project's store takes the pictures before changed is emitted, so a listener
                // that looks up the new ids finds them there.
                self->store_.takeFrom(*staging);
                self->reading_ = false;
                self->pictures_ = added.images;
                if (self->value_) {
                    VersionsSource next = *self->value_;
                    next.images = added.images;
                    // One of the two branches always rebuilds, which also enables the picture
                    // buttons again now that reading_ is false.
                    self->update(std::move(next));
                } else {
                    self->rebuild();
                }
                if (added.error) Q_EMIT self->toast("error", *added.error);
                if (done) done();
            },
            Qt::QueuedConnection);
    });
}

void SpreadsheetPanel::addPictureFiles(const QStringList& paths, std::function<void()> done) {
    importInBackground(
        [paths] {
            std::vector<MediaFile> files;
            for (const QString& path : paths) {
                MediaFile file{QFileInfo(path).fileName(), QString(), {}, std::nullopt};
                QFile f(path);
                // A file that can't be opened stays in the list without bytes, so the import can
                // report it instead of dropping it silently.
                if (f.open(QIODevice::ReadOnly)) file.bytes = f.readAll();
                files.push_back(std::move(file));
            }
            return files;
        },
        std::move(done));
}

void SpreadsheetPanel::addPictureFolder(const QString& folder, std::function<void()> done) {
    importInBackground([folder] { return folderPictureFiles(folder); }, std::move(done));
}

void SpreadsheetPanel::rebuild() {
    // The control with the keyboard focus gets it back in the new body.
    const QString focusName = focusedNameWithin(body_);
    if (body_) {
        // Detached at once, deleted later: a button of the old body may be
        // the one whose click is being handled.
        layout_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
        // Entries whose widget has been deleted have turned null and are dropped here, so the list
        // doesn't grow with each rebuild.
        retired_.erase(std::remove(retired_.begin(), retired_.end(), nullptr), retired_.end());
        retired_.emplace_back(body_);
    }
    body_ = new QWidget(this);
    auto* box = new QVBoxLayout(body_);
    box->setContentsMargins(0, 0, 0, 0);
    layout_->addWidget(body_);

    const std::vector<MergeSlot> slotList = project_ ? findMergeSlots(*project_) : std::vector<MergeSlot>{};
    if (slotList.empty()) {
        auto* hint = note(QString(), body_);
        hint->setObjectName("spreadsheet-hint");
        hint->setTextFormat(Qt::RichText);
        hint->setText("Name the layers to fill in with double braces, like <code>{{title}}</code> or "
                      "<code>{{photo}}</code>, or type <code>{{name}}</code> inside a text. Each becomes a column "
                      "in your spreadsheet.");
        box->addWidget(hint);
    }

    auto* choose = new Button(spreadsheetChooseLabel(value_.has_value()), ButtonVariant::Outline,
                              ButtonSize::Default, body_);
    choose->setObjectName("spreadsheet-choose");
    choose->setAccessibleName("Spreadsheet file");
    connect(choose, &Button::clicked, this, [this] {
        if (!pickSpreadsheet) return;
        if (auto path = pickSpreadsheet()) loadSpreadsheetFile(*path);
    });
    box->addWidget(choose);

    if (value_) {
        auto* summary = note(spreadsheetSummary(*value_), body_);
        summary->setObjectName("spreadsheet-summary");
        box->addWidget(summary);
        if (auto limit = spreadsheetRowLimitNote(*value_)) {
            auto* l = note(*limit, body_);
            l->setObjectName("spreadsheet-row-limit");
            box->addWidget(l);
        }
        // One column of names and one of selects, so the selects line up.
        auto* rows = new QGridLayout();
        rows->setHorizontalSpacing(8);
        rows->setColumnStretch(1, 1);
        int row = 0;
        for (const MergeSlot& slot : slotList) {
            // The key is escaped because the label is shown as rich text, where a "<" in a layer's
            // name would be taken for markup.
            auto* label = new QLabel("<code>{{" + slot.key.toHtmlEscaped() + "}}</code> " +
                                         (slot.kind == u"image" ? "picture" : "text"),
                                     body_);
            rows->addWidget(label, row, 0);
            // A slot without an entry in the mapping shows "Leave as is".
            std::optional<int> current;
            if (auto it = value_->mapping.columns.find(slot.id()); it != value_->mapping.columns.end()) current = it->second;
            auto* select = columnSelect("Column for " + slot.key, "Leave as is", value_->table.headers, current, body_);
            // Connected after columnSelect has set the initial value, so building the body can't
            // call update and start another rebuild. The slot's id is captured by value because
            // slotList ends with this call, long before the user picks a column.
            connect(select, &Select::valueChanged, this, [this, id = slot.id()](const QString& chosen) {
                VersionsSource next = *value_;
                // "Leave as is" stores an empty choice under the slot's id and does not erase the
                // entry.
                next.mapping.columns[id] = chosenColumn(chosen);
                update(std::move(next));
            });
            rows->addWidget(select, row++, 1);
        }
        // The file name row follows the slots: with two slots in rows 0 and 1 it is row 2.
        const int namesRow = row;
        rows->addWidget(new QLabel("File names from", body_), namesRow, 0);
        auto* nameSelect = columnSelect("Column for file names", "Numbered", value_->table.headers,
                                        value_->mapping.nameColumn, body_);
        connect(nameSelect, &Select::valueChanged, this, [this](const QString& chosen) {
            VersionsSource next = *value_;
            next.mapping.nameColumn = chosenColumn(chosen);
            update(std::move(next));
        });
        rows->addWidget(nameSelect, namesRow, 1);
        box->addLayout(rows);
    }

    const bool hasImageSlot =
        std::any_of(slotList.begin(), slotList.end(), [](const MergeSlot& s) { return s.kind == u"image"; });
    // The picture controls depend on the design alone, so pictures can be added before a sheet is
    // chosen.
    if (hasImageSlot) {
        auto* buttons = new QHBoxLayout();
        auto* add = new Button("Add pictures…", ButtonVariant::Outline, ButtonSize::Sm, body_);
        add->setObjectName("spreadsheet-add-pictures");
        auto* folder = new Button("Choose a folder…", ButtonVariant::Outline, ButtonSize::Sm, body_);
        folder->setObjectName("spreadsheet-choose-folder");
        add->setEnabled(!reading_);
        folder->setEnabled(!reading_);
        connect(add, &Button::clicked, this, [this] {
            if (!pickPictures) return;
            const QStringList paths = pickPictures();
            if (!paths.isEmpty()) addPictureFiles(paths);
        });
        connect(folder, &Button::clicked, this, [this] {
            if (!pickFolder) return;
            if (auto path = pickFolder()) addPictureFolder(*path);
        });
        buttons->addWidget(add);
        buttons->addWidget(folder);
        box->addLayout(buttons);
        const int count = static_cast<int>(pictures_.size());
        auto* status = note(reading_ ? QStringLiteral("Reading pictures…") : pictureCountText(count), body_);
        status->setObjectName("spreadsheet-picture-status");
        box->addWidget(status);
        box->addWidget(note("Pictures are matched to the sheet by file name and added to Media.", body_));
        if (value_ && project_) {
            if (auto missing = missingPicturesNote(project_, *value_)) {
                auto* m = note(*missing, body_);
                m->setObjectName("spreadsheet-missing");
                box->addWidget(m);
            }
        }
    }
    // Runs last, when the controls that may carry the remembered name exist.
    refocusByName(body_, focusName);
}

}  // namespace tovasco::ui
