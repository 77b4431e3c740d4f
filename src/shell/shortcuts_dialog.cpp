/*
 * Shows a searchable list of the editor's shortcuts, with each key drawn as a small cap. The
 * editor's dialog state decides whether it is open: sync() follows that state, and closing the
 * dialog by hand writes back to it. On each opening load() fetches the sections, clears the search
 * and sizes the list, while showMatches() builds the rows. Typing runs only showMatches(), which
 * filters the sections already fetched, so the height set at opening stays.
 */
#include "shell/shortcuts_dialog.h"

#include "shell/editor.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

// The key under which the dialog state records this dialog; reading and writing it must use the
// same one.
constexpr char kDialogId[] = "shortcuts";

QFont pixelFont(const QFont& base, int px, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

}  // namespace

// ---- KeyCap

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSlot(this, "kbd");
    setAccessibleName(text);
    setFont(pixelFont(font(), 11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeyCap::sizeHint() const {
    const QFontMetrics m(font());
    // Six pixels of room on either side of the text, but at least a square: a letter 7 px wide
    // gives 19 and becomes 20, while a 40 px word gives 52.
    return {std::max(20, m.horizontalAdvance(text_) + 12), 20};
}

void KeyCap::paintEvent(QPaintEvent*) {
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixels put the 1 px outline on whole pixels. One more pixel is left free at the
    // bottom for the lower edge: at height 20 the cap spans 0.5 to 18.5 and its shifted copy
    // reaches 19.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    // A key's lower edge: a slightly darker line under the cap.
    p.setPen(Qt::NoPen);
    p.setBrush(theme.border);
    p.drawRoundedRect(box.translated(0, 1), 4, 4);
    p.setPen(QPen(theme.border, 1));
    p.setBrush(theme.muted);
    p.drawRoundedRect(box, 4, 4);
    p.setPen(theme.foreground);
    p.drawText(box, Qt::AlignCenter, text_);
}

// ---- KeyboardShortcutsDialog

KeyboardShortcutsDialog::KeyboardShortcutsDialog(Editor& editor, QWidget* parent)
    : DialogContent(parent), editor_(editor) {
    setObjectName(QStringLiteral("shortcuts-dialog"));
    setFixedWidth(480);
    setTitle(QStringLiteral("Keyboard shortcuts"));
    setDescription(QStringLiteral("Everything you can do from the keyboard."));

    search_ = new Input;
    search_->setAccessibleName(QStringLiteral("Search shortcuts"));
    search_->setPlaceholderText(QStringLiteral("Search shortcuts"));
    search_->setClearButtonEnabled(false);
    body()->addWidget(search_);

    area_ = new ScrollArea;
    area_->setAccessibleName(QStringLiteral("Shortcuts"));
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body()->addWidget(area_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { showMatches(); });
    // Covers the ways of closing that don't start from the dialog state, which would otherwise
    // still count the dialog as open.
    connect(this, &QDialog::finished, this,
            [this] { editor_.dialogs().setDialogOpen(QString::fromLatin1(kDialogId), false); });
    subscription_ = editor_.dialogs().changed.connect([this] { sync(); });
    // The state may already ask for the dialog before the subscription exists.
    sync();
}

// Ends the subscription first, so that a change during destruction can't call sync() on a
// half-destroyed dialog.
KeyboardShortcutsDialog::~KeyboardShortcutsDialog() { subscription_.reset(); }

void KeyboardShortcutsDialog::sync() {
    const bool wanted = editor_.dialogs().isOpen(QString::fromLatin1(kDialogId));
    if (!wanted && isVisible()) done(QDialog::Rejected);
    // If it is already open, nothing is reloaded and the typed search stays.
    if (!wanted || isVisible()) return;
    // Loading comes before open() so that the dialog appears with its rows and final height.
    load();
    open();
    search_->setFocus();
}

void KeyboardShortcutsDialog::load() {
    sections_ = shortcutSections(editor_.commands(), false, editor_.isDesktop());
    // Without the block, clearing a leftover query would build the list once here and again below.
    // The direct call is still needed, as clearing an empty field emits no textChanged.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    showMatches();
    // The list is as tall as everything it holds, at most 80 % of the window.
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    const int limit = window ? window->height() * 8 / 10 : 640;
    const QMargins margins = outer_->contentsMargins();
    // The height taken by everything except the list. With a 900 px window the limit is 720; if
    // this comes to 160, a list of 1000 px gets 560 and one of 300 px keeps 300. The floor of 120
    // wins even where it exceeds the limit. list_ must be the one showMatches() has just built.
    const int around = margins.top() + margins.bottom() + header()->sizeHint().height() + outer_->spacing() +
                       search_->sizeHint().height() + body_->spacing();
    area_->setFixedHeight(std::max(120, std::min(list_->sizeHint().height(), limit - around)));
    adjustSize();
}

// Empty while there are matches, since empty_ is null then.
QString KeyboardShortcutsDialog::emptyText() const { return empty_ ? empty_->text() : QString(); }

void KeyboardShortcutsDialog::showMatches() {
    const QString query = search_->text();
    shown_ = filterShortcutSections(sections_, query);

    // The rows are built anew for each query and swapped in at the end, not hidden or shown one by
    // one.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("shortcuts-list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(16);
    const ThemeVariables& theme = currentTheme();
    for (const ShortcutSection& section : shown_) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("shortcut-section"));
        block->setAccessibleName(section.title);
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        auto* heading = new QLabel(section.title);
        heading->setFont(pixelFont(font(), 12, QFont::DemiBold));
        QPalette hp = heading->palette();
        // The colour is copied into the label, so it is that of the theme in use when the list is
        // built.
        hp.setColor(QPalette::WindowText, theme.mutedForeground);
        heading->setPalette(hp);
        heading->setContentsMargins(0, 0, 0, 4);
        rows->addWidget(heading);
        for (const ShortcutRow& shortcut : section.rows) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("shortcut-row"));
            row->setAccessibleName(shortcut.label);
            row->setMinimumHeight(28);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            auto* label = new QLabel(shortcut.label);
            label->setFont(pixelFont(font(), 13));
            // The stretch gives the label the spare width and pushes the caps to the right edge.
            line->addWidget(label, 1);
            for (const QString& key : shortcut.keys) line->addWidget(new KeyCap(platformShortcutLabel(key)));
            rows->addWidget(row);
        }
        column->addWidget(block);
    }
    // The label belongs to a single list, so the pointer to the previous one is dropped before a
    // new label may be made.
    empty_ = nullptr;
    if (shown_.empty()) {
        empty_ = new QLabel(QStringLiteral("No shortcut matches “%1”.").arg(query));
        empty_->setObjectName(QStringLiteral("shortcuts-empty"));
        empty_->setTextFormat(Qt::PlainText);  // the query as typed
        empty_->setAlignment(Qt::AlignCenter);
        empty_->setWordWrap(true);
        empty_->setFont(pixelFont(font(), 13));
        QPalette muted = empty_->palette();
        muted.setColor(QPalette::WindowText, theme.mutedForeground);
        empty_->setPalette(muted);
        empty_->setContentsMargins(0, 32, 0, 32);
        column->addWidget(empty_);
    }
    // Takes up the spare height, so a few matches stay at the top instead of spreading out.
    column->addStretch(1);
    area_->setContent(list);
    list_ = list;
}

}  // namespace tovasco::ui
