/*
 * Draws a spring easing as a curve and edits it through a bounce slider and, behind a toggle,
 * damping and speed fields. An edit builds a new spring and hands it to report, which stores it,
 * refreshes the controls through sync and then tells the owner. A spring set from outside takes
 * the same path without the callback. The stored spring is the source of what the controls show;
 * the numbers in them are rounded copies.
 */
#include "features/animation/spring_editor.h"

#include "animation/easing.h"
#include "base/numbers.h"
#include "features/animation/card_logic.h"
#include "features/properties/number_field.h"
#include "features/properties/section.h"
#include "shell/primitives/button.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- SpringPlot

SpringPlot::SpringPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(168, 84);
    // The widget gives no size hint of its own, so the fixed vertical policy holds it at the
    // minimum height of 84 while the width may grow.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SpringPlot::setSpring(const model::Easing& spring) {
    spring_ = spring;
    update();
}

void SpringPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    // The 168 × 84 view box, scaled to fit and centred.
    const double s = std::min(width() / 168.0, height() / 84.0);
    // Shifted before scaling, so the offsets are in widget pixels. A 336 × 84 widget gives s =
    // min(2, 1) = 1 and a shift of (336 - 168) / 2 = 84 to the right and 0 down.
    p.translate((width() - 168 * s) / 2, (height() - 84 * s) / 2);
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.muted);
    p.drawRoundedRect(QRectF(0, 0, 168, 84), theme.radius, theme.radius);

    QColor guide = theme.mutedForeground;
    guide.setAlphaF(0.5);
    p.setPen(QPen(guide, 1, Qt::DashLine));
    for (double v : {0.0, 1.0}) {
        const double y = springPlotY(v);
        p.drawLine(QPointF(8, y), QPointF(160, y));
    }
    const std::vector<QPointF> points = springPlotPoints(spring_);
    // front() needs at least one point, so springPlotPoints must not return an empty list.
    QPainterPath path(points.front());
    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    p.setPen(QPen(theme.primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// ---------------------------------------------------------------- SpringEditor

SpringEditor::SpringEditor(const QString& label, model::ProjectStore* store, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);

    plot_ = new SpringPlot(this);
    plot_->setAccessibleName(label + QStringLiteral(" spring curve"));
    box->addWidget(plot_);

    box->addWidget(new properties::Caption(QStringLiteral("Bounce"), this));
    bounce_ = new properties::SliderField(QStringLiteral("%"), 0, 100, this);
    bounce_->setAriaLabel(label + QStringLiteral(" bounce"));
    bounce_->setPrecision(0);
    bounce_->setTransactionStore(store);
    // The slider counts in percent and the spring in fractions: 60 becomes a bounce of 0.6.
    bounce_->onChange = [this](double v) { report(springWithBounce(v / 100)); };
    box->addWidget(bounce_);

    advancedToggle_ = new Button(QStringLiteral("Advanced"), ButtonVariant::Ghost, ButtonSize::Xs, this);
    advancedToggle_->setAccessibleName(QStringLiteral("Advanced"));
    advancedToggle_->setCheckable(true);
    box->addWidget(advancedToggle_, 0, Qt::AlignLeft);

    advanced_ = new QWidget(this);
    auto* adv = new QVBoxLayout(advanced_);
    adv->setContentsMargins(0, 0, 0, 0);
    adv->setSpacing(6);
    auto* grid = new properties::FieldGrid(advanced_);
    damping_ = new properties::NumberField(QStringLiteral("Damping"), grid);
    damping_->setAriaLabel(label + QStringLiteral(" damping"));
    damping_->setRange(0.05, 1);
    damping_->setStep(0.01);
    damping_->setPrecision(2);
    speed_ = new properties::NumberField(QStringLiteral("Speed"), grid);
    speed_->setAriaLabel(label + QStringLiteral(" speed"));
    speed_->setRange(4, 80);
    speed_->setStep(0.5);
    speed_->setPrecision(1);
    for (auto* f : {damping_, speed_}) f->setTransactionStore(store);
    // The other field stores the number it shows.
    damping_->onChange = [this](double d) {
        // A stiffness of 20.34 shows as 20.3, and editing the damping then stores 20.3 with it, so
        // the saved pair is the pair on screen.
        report(springWithAdvanced(spring_, d, base::roundTo(model::springParameters(spring_).stiffness, 1)));
    };
    speed_->onChange = [this](double k) {
        report(springWithAdvanced(spring_, base::roundTo(model::springParameters(spring_).damping, 2), k));
    };
    grid->add(damping_);
    grid->add(speed_);
    adv->addWidget(grid);
    adv->addWidget(new properties::HintText(
        QStringLiteral("Higher speed means more wobbles inside the block. Damping near 1 means none."), advanced_));
    reset_ = new Button(QString(), ButtonVariant::Outline, ButtonSize::Xs, advanced_);
    // Uses the stored bounce, not the slider's number, which is rounded to whole percents.
    connect(reset_, &QPushButton::clicked, this, [this] { report(springWithBounce(spring_.bounce)); });
    adv->addWidget(reset_, 0, Qt::AlignLeft);
    advanced_->setVisible(false);
    box->addWidget(advanced_);
    connect(advancedToggle_, &QPushButton::toggled, this, [this](bool open) {
        advanced_->setVisible(open);
        advancedToggle_->setIcon(glyphIcon(open ? Glyph::ChevronDown : Glyph::ChevronRight));
        layout()->invalidate();
        // Opening or closing the section changes the height, so this editor and its ancestors
        // below the window must have their size hints asked for again.
        for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) w->updateGeometry();
    });
    // toggled has not fired yet, so the arrow of the closed state is set by hand.
    advancedToggle_->setIcon(glyphIcon(Glyph::ChevronRight));
    // Needed here because setSpring returns early for a spring equal to the default, which would
    // leave the controls unfilled.
    sync();
}

void SpringEditor::setSpring(const model::Easing& spring) {
    if (spring == spring_) return;
    spring_ = spring;
    sync();
}

void SpringEditor::report(const model::Easing& spring) {
    if (spring == spring_) return;
    // Stored before onChange runs, so a handler that passes the same spring back to setSpring
    // stops at the equality test.
    spring_ = spring;
    sync();
    if (onChange) onChange(spring);
}

void SpringEditor::sync() {
    plot_->setSpring(spring_);
    // A bounce of 0.456 shows as 46, while the stored spring keeps 0.456 until the user edits it.
    bounce_->setValue(base::roundHalfUp(spring_.bounce * 100));
    const model::SpringParameters params = model::springParameters(spring_);
    damping_->setValue(base::roundTo(params.damping, 2));
    speed_->setValue(base::roundTo(params.stiffness, 1));
    reset_->setVisible(spring_.advanced.has_value());
    const QString text = fittedSpringLabel(spring_.bounce);
    reset_->setText(text);
    reset_->setAccessibleName(text);
}

}  // namespace tovasco::ui::animation
