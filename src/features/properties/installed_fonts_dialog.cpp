/*
 * Lists installed font families and copies the chosen one into the project without blocking the
 * window. setFamilies() fills and opens the dialog, and rebuild() makes the rows anew for the
 * current search. choose() sets adding_, runs addFamily on a worker thread against a separate
 * staging store, and posts the outcome back to finishAdding(), which moves the new fonts into the
 * project's store. adding_ is the state that ties these together: while it holds a name, rows,
 * search and closing are blocked and no second addition starts.
 */
#include "features/properties/installed_fonts_dialog.h"

#include "features/properties/font_picker_logic.h"
#include "media/asset_store.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/toasts.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

namespace tovasco::ui::properties {

namespace {

// One family: its name at the left, the number of its styles (or
// "Adding…") at the right.
class InstalledFontRow final : public QPushButton {
public:
    InstalledFontRow(const QString& family, int faces, QWidget* parent)
        : QPushButton(parent), family_(family), styles_(installedStylesText(faces)) {
        setSlot(this, "installed-font-row");
        setAccessibleName(family);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(32);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setAccessibleDescription(trailing());
    }
    const QString& family() const { return family_; }
    void setAdding(bool adding) {
        if (adding_ == adding) return;
        adding_ = adding;
        setAccessibleDescription(trailing());
        update();
    }
    // Feeds both the painting and the accessible description, so setAdding() has to set the
    // description again whenever this text changes.
    QString trailing() const { return adding_ ? QStringLiteral("Adding…") : styles_; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeVariables& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Every row is disabled during an addition; the one being added keeps full opacity so that
        // it stands out from the dimmed others.
        if (!isEnabled()) p.setOpacity(adding_ ? 1.0 : 0.5);
        const bool hot = isEnabled() && (underMouse() || hasFocus() || isDown());
        if (hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.accent);
            p.drawRoundedRect(QRectF(rect()), t.radius, t.radius);
        }
        const QRect r = rect().adjusted(10, 0, -10, 0);
        QFont small = font();
        small.setPixelSize(12);
        const QString right = trailing();
        const int rightWidth = QFontMetrics(small).horizontalAdvance(right);
        p.setPen(hot ? t.accentForeground : t.foreground);
        QFont name = font();
        name.setPixelSize(13);
        p.setFont(name);
        // The name gives way to the text at the right plus a gap of 12: in a row 440 wide, r is
        // 420 wide, and with 50 for "3 styles" the name gets 358 before it is elided.
        const QRect left = r.adjusted(0, 0, -(rightWidth + 12), 0);
        p.drawText(left, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(name).elidedText(family_, Qt::ElideRight, left.width()));
        p.setFont(small);
        p.setPen(t.mutedForeground);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, right);
    }

private:
    QString family_;
    QString styles_;
    bool adding_ = false;
};

// The list grows with its rows up to this height, then scrolls.
constexpr int kListMaxHeight = 320;

// The palette keeps a copy of the theme's colour, so rebuild() calls this again to pick up a theme
// that has changed since.
void mute(QLabel* label) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, currentTheme().mutedForeground);
    label->setPalette(pal);
}

}  // namespace

InstalledFontsDialog::InstalledFontsDialog(engine::AssetStore& assets, ToastStore& toasts, QWidget* parent)
    : DialogContent(parent), assets_(assets), toasts_(toasts) {
    setSlot(this, "installed-fonts-dialog");
    setAccessibleName(QStringLiteral("Add an installed font"));
    setTitle(QStringLiteral("Add an installed font"));
    setDescription(kInstalledFontsNote);
    description()->setWordWrap(true);
    setMinimumWidth(440);

    search_ = new QLineEdit(this);
    search_->setAccessibleName(QStringLiteral("Search installed fonts"));
    search_->setPlaceholderText(QStringLiteral("Search installed fonts"));
    search_->setClearButtonEnabled(true);
    body()->addWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });

    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(QStringLiteral("Installed fonts"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFixedHeight(kListMaxHeight);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QWidget(scroll_);
    rowsBox_ = new QVBoxLayout(rows_);
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    rowsBox_->setSpacing(0);
    empty_ = new QLabel(kNoInstalledFontsMatch, rows_);
    empty_->setAccessibleName(kNoInstalledFontsMatch);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(64);
    mute(empty_);
    rowsBox_->addWidget(empty_);
    // rebuild() inserts its rows from index 0, ahead of the empty label and this stretch, which
    // takes up the spare height below them.
    rowsBox_->addStretch(1);
    scroll_->setWidget(rows_);
    body()->addWidget(scroll_);

    note_ = new QLabel(this);
    note_->setWordWrap(true);
    mute(note_);
    body()->addWidget(note_);

    addFamily = [](const engine::InstalledFamily& family, engine::AssetStore& store) {
        return engine::addInstalledFamily(family, store);
    };

    connect(dialog(), &Dialog::openChanged, this, [this](bool open) {
        if (!open) {
            // The families go before the search is cleared: clearing a non-empty search runs
            // rebuild(), which then has nothing to make rows from.
            families_.reset();
            search_->clear();
        }
        if (onOpenChange) onOpenChange(open);
    });
}

InstalledFontsDialog::~InstalledFontsDialog() = default;

void InstalledFontsDialog::setFamilies(std::optional<std::vector<engine::InstalledFamily>> families) {
    families_ = std::move(families);
    if (!families_) {
        // During an addition the families are dropped but the dialog stays open; the worker has
        // its own copy of the family it is adding.
        if (!adding_ && isVisible()) dialog()->setOpen(false);
        return;
    }
    {
        // Without the blocker, clearing a leftover search would run rebuild() once here and again
        // just below.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    rebuild();
    if (!isVisible()) dialog()->setOpen(true);
    search_->setFocus(Qt::OtherFocusReason);
}

void InstalledFontsDialog::rebuild() {
    // Rows are made anew for each search: at most 150 of them.
    for (InstalledFontRow* row : rows_->findChildren<InstalledFontRow*>(Qt::FindDirectChildrenOnly)) {
        // deleteLater() waits for the event loop, so the old row leaves the layout and hides now,
        // or it would show beside the new ones until then.
        rowsBox_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    const std::vector<engine::InstalledFamily> none;
    const auto& families = families_ ? *families_ : none;
    const InstalledFontRows shown = installedFontRows(families, search_->text());
    int at = 0;
    for (int index : shown.shown) {
        const engine::InstalledFamily& family = families[static_cast<size_t>(index)];
        auto* row = new InstalledFontRow(family.family, static_cast<int>(family.faces.size()), rows_);
        const QString name = family.family;
        // The row keeps the family's name rather than its index, and choose() looks it up again in
        // the families held at the time of the click.
        connect(row, &QPushButton::clicked, this, [this, name] { choose(name); });
        rowsBox_->insertWidget(at++, row);
    }
    empty_->setVisible(shown.noMatch);
    mute(empty_);
    mute(note_);
    const int content = shown.noMatch ? empty_->minimumHeight() : static_cast<int>(shown.shown.size()) * 32;
    // Rows are 32 high: one row still gets 64, five get 160, and from ten on the list stays at 320
    // and scrolls.
    scroll_->setFixedHeight(std::clamp(content, 64, kListMaxHeight));
    note_->setText(shown.note.value_or(QString()));
    note_->setAccessibleName(note_->text());
    note_->setVisible(shown.note.has_value());
    // New rows start enabled, so a rebuild during an addition has to disable them and mark the one
    // being added again.
    refreshRows();
}

void InstalledFontsDialog::refreshRows() {
    for (InstalledFontRow* row : rows_->findChildren<InstalledFontRow*>(Qt::FindDirectChildrenOnly)) {
        row->setEnabled(!adding_);
        row->setAdding(adding_ && *adding_ == row->family());
    }
    search_->setEnabled(!adding_);
    if (closeButton()) closeButton()->setEnabled(!adding_);
}

void InstalledFontsDialog::choose(const QString& name) {
    if (adding_ || !families_) return;
    const auto found = std::find_if(families_->begin(), families_->end(),
                                    [&](const engine::InstalledFamily& f) { return f.family == name; });
    if (found == families_->end()) return;
    // A copy, because setFamilies() may replace or drop families_ while the worker is still
    // reading it.
    const engine::InstalledFamily family = *found;
    adding_ = name;
    refreshRows();
    // Reading the faces and loading them takes a while (up to four files of
    // 10 MB): it runs off the window's thread, on a store holding records of
    // the project's fonts (without their faces), so the addition sees which
    // faces the project has already.
    auto staging = std::make_shared<engine::AssetStore>();
    const auto& projectFonts = assets_.fontAssets();
    // Goes from last to first because addFont() puts each font in front: for A, B, C it adds C, B,
    // A, and the staging store ends up in the project's order.
    for (auto it = projectFonts.rbegin(); it != projectFonts.rend(); ++it) {
        // The record is copied so that clearing its face leaves the project's own font as it is.
        auto record = std::make_shared<engine::FontAsset>(**it);
        record->face = 0;
        staging->addFont(std::move(record));
    }
    // Taken before the worker starts; finishAdding() uses this count to tell the records from the
    // fonts added in front of them.
    const size_t records = projectFonts.size();
    QPointer<InstalledFontsDialog> self(this);
    (void)QtConcurrent::run([self, family, staging, records, add = addFamily] {
        // Stays empty when the addition throws, which is how finishAdding() recognises a failure.
        auto result = std::make_shared<std::optional<engine::InstalledFamilyResult>>();
        auto error = std::make_shared<QString>();
        try {
            *result = add(family, *staging);
        } catch (const engine::InstalledFontsError& e) {
            *error = e.sentence();
        } catch (const std::exception& e) {
            // Reported like the others rather than leaving the dialog adding for ever.
            *error = QString::fromUtf8(e.what());
        }
        // Posted to the application object so that the dialog, the toasts and the project's store
        // are touched on the window's thread only. The dialog can't be the target, as it may be
        // destroyed while the worker runs; self is checked once the call arrives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, family, staging, records, result, error] {
                // A dialog that went away takes its new faces with it.
                if (!self) return;
                self->finishAdding(family.family, *staging, records, *result, *error);
            },
            Qt::QueuedConnection);
    });
}

void InstalledFontsDialog::finishAdding(const QString& family, engine::AssetStore& staging, size_t records,
                                        const std::optional<engine::InstalledFamilyResult>& result,
                                        const QString& error) {
    // The records stand behind the new fonts (each add goes in front): they
    // leave, and the new fonts join the project with their faces.
    std::vector<QString> recordIds;
    const auto& fonts = staging.fontAssets();
    // With 3 records and 2 new fonts the store holds 5, so the records start at index 2. The ids
    // are gathered first because removing fonts changes the list being walked.
    for (size_t i = fonts.size() >= records ? fonts.size() - records : 0; i < fonts.size(); ++i)
        recordIds.push_back(fonts[i]->id);
    for (const QString& id : recordIds) staging.removeFont(id);
    // Has to follow the removal, or the project would also be handed the copies of its own fonts
    // that have no face. After a failure nothing is taken over.
    if (result) assets_.takeFrom(staging);
    // Cleared before the dialog closes below, since reject() and closeEvent() refuse while it is
    // set.
    adding_.reset();
    refreshRows();
    if (result) {
        if (!result->skipped.isEmpty())
            toasts_.warning(skippedStylesTitle(family), skippedStylesText(result->skipped));
        // Runs before the close, which drops the families, and passes on the family name the
        // addition returned rather than the one that was clicked.
        if (onAdded) onAdded(result->family);
        dialog()->setOpen(false);
    } else {
        // The dialog stays open after a failure, with its rows enabled again for another choice.
        toasts_.error(QStringLiteral("Couldn't add the font"), error);
    }
    Q_EMIT addFinished();
}

void InstalledFontsDialog::reject() {
    if (adding_) return;  // not while a family is being added
    DialogContent::reject();
}

// Closing the window doesn't have to pass through reject(), so the same refusal is needed here;
// ignoring the event keeps the dialog open.
void InstalledFontsDialog::closeEvent(QCloseEvent* event) {
    if (adding_) {
        event->ignore();
        return;
    }
    DialogContent::closeEvent(event);
}

}  // namespace tovasco::ui::properties
