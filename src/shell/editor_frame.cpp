/*
 * Builds the widget tree of an editor window and keeps it in step with the editor's stores.
 * AppRoot holds the editor screen, the dialogs and the toaster. It replaces the whole EditorRoot
 * when the editor remounts, while EditorRoot swaps just its EditorLayout when the layout version
 * changes. Panel sizes are read from the layout store as the groups are built and written back
 * when a group reports a change. Project files dropped on the window are caught by an
 * application-wide event filter before the panels see them.
 */
#include "shell/editor_frame.h"

#include "features/export/ui/export_dialog.h"
#include "shell/dialogs.h"
#include "shell/editor.h"
#include "shell/editor_panels.h"
#include "shell/ungroup_dialog.h"
#include "shell/primitives/button.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/resizable.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "shell/top_bar.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tovasco::ui {

// Goes through the links in the order given and tests only the path's ending, not whether the file
// exists or can be read.
QString firstProjectFile(const QList<QUrl>& urls) {
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (isProjectFileName(path)) return path;
    }
    return {};
}

// ---- PanelPlaceholder

PanelPlaceholder::PanelPlaceholder(const QString& id, const QString& name, QWidget* parent)
    : QWidget(parent), name_(name) {
    // The id doubles as the object name, which paintEvent reads back to choose the background and
    // to draw the rail's edge.
    setObjectName(id);
    setAccessibleName(name);
    setAttribute(Qt::WA_StyledBackground, true);
}

void PanelPlaceholder::paintEvent(QPaintEvent*) {
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), objectName() == "canvas-panel" ? theme.muted : theme.background);
    // The rail's edge towards the panels.
    if (objectName() == "navigation-rail") p.fillRect(QRect(width() - 1, 0, 1, height()), theme.border);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(theme.mutedForeground);
    // The name stays level only with 8 px to spare on each side: a 50 px name needs a width of 66,
    // so a 64 px rail turns it.
    if (width() < p.fontMetrics().horizontalAdvance(name_) + 16) {
        // A narrow rail reads bottom to top.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(-90);
        // After the turn the x axis runs up the panel, so the rectangle around the origin takes
        // the panel's height as its width.
        p.drawText(QRectF(-height() / 2.0, -width() / 2.0, height(), width()), Qt::AlignCenter, name_);
        return;
    }
    p.drawText(rect(), Qt::AlignCenter, name_);
}

// ---- EditorLayout

namespace {

// A stored percentage wins over the table's pixel default, and a panel with neither gets no
// default size. The limits come from the table alone, where a pixel maximum goes before a
// percentage one.
PanelOptions optionsFor(const PanelLayout& panel, const std::optional<QMap<QString, double>>& stored) {
    PanelOptions o;
    if (stored && stored->contains(panel.id)) o.defaultSize = PanelSize::percent(stored->value(panel.id));
    else if (panel.defaultPx) o.defaultSize = PanelSize::pixels(*panel.defaultPx);
    o.minSize = PanelSize::pixels(panel.minPx);
    if (panel.maxPx) o.maxSize = PanelSize::pixels(*panel.maxPx);
    else if (panel.maxPercent) o.maxSize = PanelSize::percent(*panel.maxPercent);
    return o;
}

// The panels of the layout; every other entry is a nested group.
bool isLeafPanel(const QString& id) {
    return id == "right-panel" || id == "timeline-panel" || id == "left-panel" || id == "canvas-panel";
}

}  // namespace

EditorLayout::EditorLayout(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "editor-layout");
    const auto& layouts = editorLayoutGroups();
    // Built innermost first: each group is the first panel of the one around it.
    QWidget* inner = nullptr;
    // The table runs from the outermost group to the innermost, so it is walked backwards:
    // editor-design is made first and fills design-panel in editor-work, which in turn fills
    // work-panel in editor-main.
    for (auto it = layouts.rbegin(); it != layouts.rend(); ++it) {
        const PanelGroupLayout& layout = *it;
        auto* group = new ResizablePanelGroup(layout.vertical ? Qt::Vertical : Qt::Horizontal);
        group->setObjectName(layout.id);
        const auto stored = editor_.layout().stored(layout.id);
        for (const PanelLayout& entry : layout.panels) {
            QWidget* panel = nullptr;
            if (isLeafPanel(entry.id)) {
                panel = makeEditorPanel(editor_, entry.id);
                panel->setObjectName(entry.id);
            } else {
                // The group made in the previous turn goes in here. The table's last group must
                // hold leaf panels only, because inner is still null in the first turn.
                panel = inner;
                // This replaces the object name the group was given when made, such as
                // editor-design, with the panel's, design-panel. The group can still be found by
                // its own id through groups_.
                panel->setObjectName(entry.id);
            }
            group->addPanel(panel, optionsFor(entry, stored));
            panels_.emplace_back(entry.id, panel);
        }
        // A splitter's handle 0 is never shown; handle 1 is the one between the first and the
        // second panel.
        if (QSplitterHandle* handle = group->handle(1)) handle->setAccessibleName(layout.handleLabel);
        // Connected only after the panels are added, so sizes reported while the group is being
        // filled don't overwrite the stored ones.
        connect(group, &ResizablePanelGroup::layoutChanged, this,
                [this, layout](const QList<int>& sizes) { editor_.layout().storeSizes(layout, sizes); });
        groups_.emplace_back(layout.id, group);
        inner = group;
    }
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // After the loop inner is the outermost group, editor-main, with the other two nested inside
    // it.
    box->addWidget(inner);
}

ResizablePanelGroup* EditorLayout::group(const QString& id) const {
    for (const auto& [gid, g] : groups_)
        if (gid == id) return g;
    return nullptr;
}

// Nested groups are listed too, so "work-panel" and "design-panel" are found here as well as the
// four leaf panels. An unknown id gives null.
QWidget* EditorLayout::panel(const QString& id) const {
    for (const auto& [pid, p] : panels_)
        if (pid == id) return p;
    return nullptr;
}

// ---- EditorRoot

EditorRoot::EditorRoot(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "editor-root");
    // The top bar over the rail and the panels.
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);
    topBar_ = new TopBar(editor_);
    screen->addWidget(topBar_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    screen->addLayout(row, 1);
    rail_ = makeEditorPanel(editor_, QStringLiteral("navigation-rail"));
    rail_->setFixedWidth(64);
    row->addWidget(rail_);
    // The layout gets a column of its own, so rebuildLayout can swap it without touching the top
    // bar or the rail.
    auto* column = new QWidget;
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(column, 1);
    rebuildLayout();
    // LayoutStore::reset removes the stored sizes before it emits this signal, so the rebuilt
    // layout reads the storage after the clearing.
    layoutVersion_ = editor_.layout().versionChanged.connect([this] { rebuildLayout(); });
}

// Ends the subscription before the members and child widgets go, so a version change can't start a
// rebuild on a half-destroyed screen.
EditorRoot::~EditorRoot() { layoutVersion_.reset(); }

void EditorRoot::rebuildLayout() {
    if (layout_) {
        // The old layout is hidden at once but deleted from the event loop, because the reset may
        // have been set off by a widget inside it that is still handling its event.
        column_->removeWidget(layout_);
        layout_->hide();
        layout_->deleteLater();
    }
    layout_ = new EditorLayout(editor_);
    column_->addWidget(layout_);
    // During construction the screen isn't visible yet and the layout appears together with it; in
    // a later rebuild it has to be shown here.
    if (isVisible()) layout_->show();
}

// ---- Toaster

namespace {

QColor kindColor(ToastKind kind) {
    switch (kind) {
        case ToastKind::Success: return QColor("#16a34a");
        case ToastKind::Info: return QColor("#2563eb");
        case ToastKind::Warning: return QColor("#d97706");
        case ToastKind::Error: return QColor("#dc2626");
        case ToastKind::Loading: return QColor("#64748b");
    }
    return QColor("#64748b");
}

// The round icon in front of a toast: a check, an "i", a "!" or a cross; an arc while loading.
class ToastIcon final : public QWidget {
public:
    explicit ToastIcon(ToastKind kind, QWidget* parent = nullptr) : QWidget(parent), kind_(kind) {
        setFixedSize(18, 18);
        if (kind_ == ToastKind::Loading) {
            // Only a loading icon needs a timer. Steps of 30 degrees every 80 ms make a full turn
            // in 12 steps, or 960 ms. As a child of the icon, the timer ends with it.
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { angle_ = (angle_ + 30) % 360, update(); });
            timer->start(80);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = kindColor(kind_);
        // The inset leaves room for the arc's 2 px pen, which reaches 1 px beyond its path and
        // would otherwise be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (kind_ == ToastKind::Loading) {
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            // Arc angles count in sixteenths of a degree and grow counter-clockwise, so the minus
            // sign makes the arc spin clockwise. Its span of 270 degrees leaves a quarter open.
            p.drawArc(box, -angle_ * 16, 270 * 16);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF m = box.center();
        switch (kind_) {
            case ToastKind::Success: {
                QPainterPath tick;
                tick.moveTo(m + QPointF(-3.5, 0.2));
                tick.lineTo(m + QPointF(-1, 2.8));
                tick.lineTo(m + QPointF(3.8, -2.4));
                p.setBrush(Qt::NoBrush);
                p.drawPath(tick);
                break;
            }
            case ToastKind::Info:
                p.drawLine(m + QPointF(0, -0.5), m + QPointF(0, 3.5));
                // With the round cap, a point comes out as a dot as wide as the pen, 1.8 px.
                p.drawPoint(m + QPointF(0, -3.5));
                break;
            case ToastKind::Warning:
                p.drawLine(m + QPointF(0, -3.5), m + QPointF(0, 0.8));
                p.drawPoint(m + QPointF(0, 3.6));
                break;
            case ToastKind::Error:
                p.drawLine(m + QPointF(-3, -3), m + QPointF(3, 3));
                p.drawLine(m + QPointF(3, -3), m + QPointF(-3, 3));
                break;
            // Loading has already returned above; the case only completes the switch.
            case ToastKind::Loading: break;
        }
    }

private:
    ToastKind kind_;
    int angle_ = 0;
};

// The rounded box behind one toast. It holds its own copy of the theme values, so painting doesn't
// depend on the reference passed in staying valid.
class ToastCard final : public QWidget {
public:
    ToastCard(const ThemeVariables& theme, QWidget* parent) : QWidget(parent), theme_(theme) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, the 1 px border is centred on pixel middles and comes out sharp rather
        // than spread over two rows.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(theme_.border, 1));
        p.setBrush(theme_.popover);
        p.drawRoundedRect(r, theme_.radius + 2, theme_.radius + 2);
    }

private:
    ThemeVariables theme_;
};

}  // namespace

Toaster::Toaster(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "toaster");
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    subscription_ = editor_.toasts().changed.connect([this] { rebuild(); });
    // The parent must not be null. Its resize events are what keep the toasts in place, as the
    // toaster isn't in the parent's layout.
    parent->installEventFilter(this);
    rebuild();
}

Toaster::~Toaster() { subscription_.reset(); }

bool Toaster::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

// Works from the parent's size: with a parent of 1000 by 700 and toasts of 356 by 60, the toaster
// lands at x 322 and y 616, which leaves 24 px below it.
void Toaster::place() {
    if (!parentWidget()) return;
    adjustSize();
    const QSize s = sizeHint();
    const QWidget* p = parentWidget();
    setGeometry((p->width() - s.width()) / 2, p->height() - s.height() - 24, s.width(), s.height());
    raise();
}

// Drops every card and makes new ones from the store, so it can run after any change. Only timed_
// carries over from one run to the next.
void Toaster::rebuild() {
    while (QLayoutItem* item = stack_->takeAt(0)) {
        // A click on a card's close button can lead back here through the store, so the card must
        // outlive the button's signal. The layout item has no such tie and goes at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const ThemeVariables& theme = themeVariables(editor_.theme().systemPrefersDark() ? "dark" : "light");
    const auto& all = editor_.toasts().toasts();
    // Keeps the last kMaxShown entries; seven toasts with a limit of three would start at index 4.
    // The sizes are compared first because the unsigned subtraction would wrap round with fewer
    // toasts than the limit.
    const size_t first = all.size() > ToastStore::kMaxShown ? all.size() - ToastStore::kMaxShown : 0;
    for (size_t i = first; i < all.size(); ++i) {
        const ToastEntry& toast = all[i];
        auto* card = new ToastCard(theme, this);
        card->setAccessibleName(toast.title);
        card->setObjectName(QStringLiteral("toast"));
        card->setFixedWidth(356);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 10, 12);
        row->setSpacing(10);
        row->addWidget(new ToastIcon(toast.kind), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // File names and the host's sentences show as written, never as markup.
        auto* title = new QLabel(toast.title);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont tf = title->font();
        tf.setPixelSize(13);
        tf.setWeight(QFont::DemiBold);
        title->setFont(tf);
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, theme.popoverForeground);
        title->setPalette(pal);
        texts->addWidget(title);
        if (toast.description) {
            auto* d = new QLabel(*toast.description);
            d->setTextFormat(Qt::PlainText);
            d->setWordWrap(true);
            QFont df = d->font();
            df.setPixelSize(12);
            d->setFont(df);
            QPalette dp = d->palette();
            dp.setColor(QPalette::WindowText, theme.mutedForeground);
            d->setPalette(dp);
            texts->addWidget(d);
        }
        row->addLayout(texts, 1);
        // The handlers below run long after this loop, when the entry may have moved or gone, so
        // they capture the id and not the reference.
        const int id = toast.id;
        if (toast.action) {
            auto* action = new Button(toast.action->label, ButtonVariant::Default, ButtonSize::Xs);
            action->setAccessibleName(toast.action->label);
            // The action runs from the event loop, after the click has been fully handled, so it
            // may change the toasts or open a dialog without this button being in the middle of
            // its signal.
            connect(action, &QPushButton::clicked, this,
                    [this, id] { QTimer::singleShot(0, this, [this, id] { editor_.toasts().runAction(id); }); });
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
        // A loading toast can't be closed by hand; it stays until the store drops it or its
        // duration, if it has one, runs out.
        if (toast.kind != ToastKind::Loading) {
            auto* close = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconXs);
            close->setIcon(glyphIcon(Glyph::Close));
            close->setAccessibleName(QStringLiteral("Close toast"));
            connect(close, &QPushButton::clicked, this, [this, id] { editor_.toasts().dismiss(id); });
            row->addWidget(close, 0, Qt::AlignTop);
        }
        stack_->addWidget(card);
        // Each id gets one timer, however often the cards are rebuilt. A toast that gains a
        // duration later gets its timer then, and one beyond the shown entries starts its time
        // when it first appears.
        if (toast.durationMs && std::find(timed_.begin(), timed_.end(), id) == timed_.end()) {
            timed_.push_back(id);
            QTimer::singleShot(*toast.durationMs, this, [this, id] { editor_.toasts().dismiss(id); });
        }
    }
    setVisible(!all.empty());
    // Placed last, since the size hint depends on the cards just added.
    place();
}

// ---- AppRoot

AppRoot::AppRoot(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "app-root");
    setAcceptDrops(true);
    tooltips_ = new TooltipProvider(this, 400);
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    // The theme is applied before remount makes the first widgets, so they are built with it
    // already in force.
    applyTheme();
    remount();
    prompts_ = new PromptDialogs(editor_, this);
    ungroup_ = new UngroupConfirmDialog(editor_, this);
    dialogs_ = new AppDialogs(editor_, this);
    new ExportDialogs(editor_, this);
    toaster_ = new Toaster(editor_, this);
    connections_.push_back(editor_.remounted.connect([this] { remount(); }));
    connections_.push_back(editor_.theme().changed.connect([this] { applyTheme(); }));
    // Drag events go to the child under the pointer, so the filter sits on the application, where
    // it sees them before any panel does.
    qApp->installEventFilter(this);
}

AppRoot::~AppRoot() {
    // Taken off while this is still a whole AppRoot, so events sent as its children are destroyed
    // don't come through the filter.
    qApp->removeEventFilter(this);
    connections_.clear();
}

void AppRoot::applyTheme() {
    // The qualifier is needed: inside the class the plain name means this method, which would call
    // itself without end.
    ui::applyTheme(editor_.theme().effective());
    // Widgets such as PanelPlaceholder look the theme up while painting, so a repaint is enough
    // and nothing is rebuilt.
    for (QWidget* w : findChildren<QWidget*>()) w->update();
    update();
}

void AppRoot::remount() {
    if (root_) {
        box_->removeWidget(root_);
        root_->hide();
        root_->deleteLater();
    }
    root_ = new EditorRoot(editor_);
    box_->addWidget(root_);
    if (isVisible()) root_->show();
    // A newly added root lies above its older siblings and would cover the toasts. In the
    // constructor's call there is no toaster yet.
    if (toaster_) toaster_->raise();
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // The filter sees every event of the application, so the cheap type test comes first and lets
    // the rest through.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Other windows share the application object. isAncestorOf holds only within one window, so
    // drops on a separate window, even a child dialog, are left alone.
    if (!widget || (widget != this && !isAncestorOf(widget))) return false;
    // The cast holds for all three types, as Qt's drag enter and drag move events derive from
    // QDropEvent.
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* mime = drop->mimeData();
    if (!mime || !mime->hasUrls()) return false;
    const QString path = firstProjectFile(mime->urls());
    if (path.isEmpty()) return false;  // left to the panels
    // A copy tells the drag's source to keep its file, where a move could let it remove the
    // original.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opening waits for the event loop, so the drop is answered and its source released first.
        // The path is captured by value because the event is gone by then.
        QTimer::singleShot(0, this, [this, path] { editor_.openDroppedProject(path); });
    }
    // Enter and move events are taken as well as the drop, so the pointer shows that the file is
    // welcome and the panel beneath doesn't handle it too.
    return true;
}

}  // namespace tovasco::ui
