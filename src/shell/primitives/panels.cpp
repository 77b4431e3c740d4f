/*
 * Implements small layout widgets that set their sizes, margins and slot names in their
 * constructors. The scroll area does more: it filters its content's events, lets Qt adjust the
 * bars on a resize, and then reports the new size through a delayed signal. Thumbs are helper
 * objects owned by the scroll bars, and they ask the style for their position when needed. The
 * empty state and the panel header arrange labels and caller-supplied widgets with layout
 * stretches, while the logo paints an enlarged picture.
 */
#include "shell/primitives/panels.h"

#include "shell/primitives/slot.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

// An icon drawn when painted, so it follows a theme switch.
class IconBox : public QWidget {
public:
    IconBox(const QIcon& icon, int side, QWidget* parent) : QWidget(parent), icon_(icon), side_(side) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        icon_.paint(&p, QRect((width() - side_) / 2, (height() - side_) / 2, side_, side_));
    }

private:
    QIcon icon_;
    int side_;
};

}  // namespace

Input::Input(QWidget* parent) : Input(QString(), parent) {}

Input::Input(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setSlot(this, "input");
    setFixedHeight(28);
}

Separator::Separator(Qt::Orientation orientation, QWidget* parent) : QFrame(parent), orientation_(orientation) {
    setSlot(this, "separator");
    setProperty("orientation", orientation == Qt::Horizontal ? "horizontal" : "vertical");
    setFrameShape(QFrame::NoFrame);
    // With the frame shape off, the line is just a 1 px strip of background; this attribute lets a
    // style sheet paint it.
    setAttribute(Qt::WA_StyledBackground);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

// The bar is also the parent, so the thumb never outlives the bar it points to, and
// ScrollArea::thumb can find it as a direct child.
ScrollAreaThumb::ScrollAreaThumb(QScrollBar* bar) : QObject(bar), bar_(bar) {
    setSlot(this, "scroll-area-thumb");
    setObjectName("scroll-area-thumb");
}

QRect ScrollAreaThumb::geometry() const {
    if (!bar_->isVisible()) return {};
    // QScrollBar's own initStyleOption is protected, so the option is filled by hand from the
    // bar's current state. The style then computes the slider's rectangle from it, as it would for
    // drawing.
    QStyleOptionSlider option;
    option.initFrom(bar_);
    option.orientation = bar_->orientation();
    option.minimum = bar_->minimum();
    option.maximum = bar_->maximum();
    option.sliderPosition = bar_->sliderPosition();
    option.sliderValue = bar_->value();
    option.singleStep = bar_->singleStep();
    option.pageStep = bar_->pageStep();
    option.upsideDown = bar_->invertedAppearance();
    if (bar_->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return bar_->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar_);
}

ScrollArea::ScrollArea(QWidget* parent, Orientation orientation) : QScrollArea(parent) {
    setSlot(this, "scroll-area");
    setSlot(viewport(), "scroll-area-viewport");
    setSlot(verticalScrollBar(), "scroll-area-scrollbar");
    setSlot(horizontalScrollBar(), "scroll-area-scrollbar");
    // Made for the bars present now; if a bar is replaced later, thumb() returns null for the new
    // one.
    new ScrollAreaThumb(verticalScrollBar());
    new ScrollAreaThumb(horizontalScrollBar());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setOrientation(orientation);
}

void ScrollArea::setOrientation(Orientation orientation) {
    orientation_ = orientation;
    // The orientation is a set of bits: Both is 3 and contains Vertical (1) and Horizontal (2).
    // With Vertical alone, 1 & 2 is 0, so the horizontal bar stays off.
    setVerticalScrollBarPolicy(orientation & Vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(orientation & Horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

ScrollAreaThumb* ScrollArea::thumb(Qt::Orientation orientation) const {
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    return bar->findChild<ScrollAreaThumb*>(QString(), Qt::FindDirectChildrenOnly);
}

void ScrollArea::setContent(QWidget* content) {
    // Must come before setWidget, which deletes the previous content when a new one is put in;
    // afterwards the old pointer could not be used.
    if (watched_) watched_->removeEventFilter(this);
    setWidget(content);
    watched_ = content;
    if (content) content->installEventFilter(this);
}

bool ScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea updates its bars in its own filter, so it runs first and the bars are already
    // adjusted when the notice is scheduled.
    const bool result = QScrollArea::eventFilter(watched, event);
    if (watched == watched_ && event->type() == QEvent::Resize) scheduleNotice();
    return result;
}

// Merges the resizes of one event loop turn. If the content grows from 100 to 150 and then 200 px
// high before the timer fires, one signal is sent, with 200.
void ScrollArea::scheduleNotice() {
    if (noticePending_) return;
    noticePending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a receiver that resizes the content again gets
        // another notice instead of having it dropped.
        noticePending_ = false;
        if (watched_) Q_EMIT contentResized(watched_->size());
    });
}

PanelHeader::PanelHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    setFixedHeight(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    title_ = new QLabel(title, this);
    setSlot(title_, "panel-header-title");
    // Plain text shows any markup in a title literally.
    title_->setTextFormat(Qt::PlainText);
    title_->setAccessibleDescription("heading level 2");
    // The title takes the spare width, which pushes the actions to the right edge.
    row->addWidget(title_, 1);
    actions_ = new QHBoxLayout();
    actions_->setSpacing(4);
    row->addLayout(actions_);
}

void PanelHeader::addAction(QWidget* action) {
    actions_->addWidget(action);
}

EmptyState::EmptyState(const QIcon& icon, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(24, 24, 24, 24);
    box_->setSpacing(8);
    // This stretch and the one added last share the spare height, which keeps the block centred
    // vertically.
    box_->addStretch(1);
    media_ = new QWidget(this);
    setSlot(media_, "empty-state-media");
    media_->setAttribute(Qt::WA_StyledBackground);
    media_->setFixedSize(40, 40);
    auto* mediaBox = new QHBoxLayout(media_);
    mediaBox->setContentsMargins(0, 0, 0, 0);
    // The icon widget fills the 40 px box and paints its 20 px icon with 10 px free on each side.
    mediaBox->addWidget(new IconBox(icon, 20, media_));
    box_->addWidget(media_, 0, Qt::AlignHCenter);
    title_ = new QLabel(title, this);
    setSlot(title_, "empty-state-title");
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    box_->addWidget(title_, 0, Qt::AlignHCenter);
    description_ = new QLabel(description, this);
    setSlot(description_, "empty-state-description");
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setMaximumWidth(288);
    // Decided once, here: text given later through descriptionLabel() to a description that
    // started empty stays hidden until the label is made visible.
    description_->setVisible(!description.isEmpty());
    // Centred by stretches, not by an alignment: a widget laid out with an
    // alignment gets its one-line height, and wrapped lines would be cut off.
    auto* descriptionRow = new QHBoxLayout();
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    descriptionRow->addStretch(1);
    // The large factor gives the label almost the whole width until it reaches its maximum. In a
    // 400 px wide widget the margins leave 352, the label takes 288, and the stretches get about
    // 32 each.
    descriptionRow->addWidget(description_, 100);
    descriptionRow->addStretch(1);
    box_->addLayout(descriptionRow);
    box_->addStretch(1);
}

void EmptyState::setContent(QWidget* content) {
    // The last item is the bottom stretch, so new content goes just above it and below any content
    // added before.
    box_->insertWidget(box_->count() - 1, content, 0, Qt::AlignHCenter);
}

LogoMark::LogoMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(28, 28);
    if (QFile::exists(":/logo.png")) picture_ = QPixmap(":/logo.png");
}

void LogoMark::paintEvent(QPaintEvent*) {
    // Without the resource the picture stays null and nothing is painted, but the widget keeps its
    // 28 px size.
    if (picture_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRect(rect());
    p.setClipPath(clip);
    // The offset is (28 - 52) / 2 = -12, so 12 px of the enlarged picture fall outside on each
    // side and its middle 28 px remain visible.
    const QRect enlarged(QPoint((width() - 52) / 2, (height() - 52) / 2), QSize(52, 52));
    p.drawPixmap(enlarged, picture_);
}

}  // namespace tovasco::ui
