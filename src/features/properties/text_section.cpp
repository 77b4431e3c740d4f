/*
 * Builds the controls that edit the font, spacing, alignment and box width of one text layer. The
 * constructor registers a single part whose builder makes the widgets, wires them up and adds a
 * refresher that copies the layer's values back into them. Edits take two routes: family, weight
 * and italic go through changeFont() to model::setTextFont, while the other fields change the
 * layer through the section's updater. Apart from the picker pointer, the widgets are known only
 * to the lambdas that captured them.
 */
#include "features/properties/text_section.h"

#include "document/font_catalogue.h"
#include "document/text_commands.h"
#include "document/text_layout.h"
#include "features/properties/font_picker.h"
#include "features/properties/font_picker_logic.h"
#include "features/properties/number_field.h"
#include "features/properties/properties_icons.h"
#include "media/asset_store.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;

namespace {

// Lines of text set left, centred or right, or the italic mark.
QIcon textIcon(const QString& kind) {
    // Draws inside the square from 4 to 20. Any kind other than "italic", "left" or "right" comes
    // out centred: the second line, 10 wide, then runs from 12 - 5 = 7 to 17, while "right" runs
    // it from 10 to 20.
    return paintedIcon([kind](QPainter& p, const QColor& color) {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        if (kind == u"italic") {
            p.drawLine(QPointF(10, 4), QPointF(19, 4));
            p.drawLine(QPointF(5, 20), QPointF(14, 20));
            p.drawLine(QPointF(15, 4), QPointF(9, 20));
            return;
        }
        const double lengths[] = {16, 10, 14, 8};
        for (int i = 0; i < 4; ++i) {
            const double w = lengths[i];
            const double y = 6 + i * 4;
            const double x = kind == u"left" ? 4 : kind == u"right" ? 20 - w : 12 - w / 2;
            p.drawLine(QPointF(x, y), QPointF(x + w, y));
        }
    });
}

// The weight select's rows, each written in its own weight.
class WeightItemDelegate final : public SelectItemDelegate {
public:
    using SelectItemDelegate::SelectItemDelegate;
    // The option is const, so the weight goes into a copy. It is read from the role that the
    // refresher below fills for each row, and kept within 100 to 900; a row without that data
    // keeps the font it came with.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        const QVariant weight = index.data(Qt::UserRole + 60);
        if (weight.isValid()) o.font.setWeight(QFont::Weight(std::clamp(weight.toInt(), 100, 900)));
        SelectItemDelegate::paint(painter, o, index);
    }
};

// Passing the project store to the field is what lets a scrub count as one transaction instead of
// one step per value.
NumberField* textField(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent) {
    auto* f = new NumberField(label, parent);
    f->setAriaLabel(name);
    f->setTransactionStore(env.controls().project);
    return f;
}

QWidget* pair(QWidget* parent, QWidget* a, QWidget* b) {
    auto* grid = new FieldGrid(parent);
    grid->add(a);
    grid->add(b);
    return grid;
}

// Turns a weight list into text that can be compared: 400 and 700 give "400,700". The order
// counts, so the same weights in another order give another key.
QString weightsKey(const std::vector<int>& weights) {
    QStringList parts;
    for (int w : weights) parts.append(QString::number(w));
    return parts.join(',');
}

}  // namespace

TextSection::TextSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Text", env, parent) {
    setSlot(this, "text-section");
    // A font imported anywhere (media panel, brand kit) may be the missing
    // one: the line and the picker follow at once.
    env.editor().assets().changed.connect(this, [this] {
        // A copy of the pointer is held across the call, so the layer handed over does not depend
        // on what setLayer does with the section's own. With no layer there is nothing to show
        // again.
        if (const model::LayerPtr shown = layer()) setLayer(shown);
    });
    // The callbacks run long after this constructor has returned, so each captures its own copy of
    // the updater.
    const LayerUpdate update = updater();
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        QWidget* parent = box->parentWidget();
        Editor& editor = env_.editor();

        // Family and its missing-font line.
        FontPickerDeps deps;
        deps.assets = &editor.assets();
        deps.toasts = &editor.toasts();
        deps.brandKit = &editor.context().brandKit();
        // picker_ is null until this builder has run, and picker() returns it as it stands. The
        // parent widget owns the picker.
        picker_ = new FontPicker(deps, parent);
        picker_->onSelect = [this](const QString& family) { model::TextFontPatch patch;
            patch.family = family;
            changeFont(patch); };
        box->addWidget(picker_);
        auto* missing = new QLabel(kFontMissingLine, parent);
        setSlot(missing, "font-missing");
        missing->setAccessibleName(kFontMissingLine);
        missing->setWordWrap(true);
        box->addWidget(missing);

        // Weight and italic.
        auto* weightRow = new QWidget(parent);
        auto* wr = new QHBoxLayout(weightRow);
        wr->setContentsMargins(0, 0, 0, 0);
        wr->setSpacing(6);
        auto* weight = new Select(weightRow);
        weight->setAccessibleName(QStringLiteral("Font weight"));
        weight->setSize(SelectSize::Sm);
        weight->setItemDelegate(new WeightItemDelegate(weight));
        wr->addWidget(weight, 1);
        auto* italic = new Button(QString(), ButtonVariant::Outline, ButtonSize::IconSm, weightRow);
        italic->setIcon(textIcon(QStringLiteral("italic")));
        italic->setAccessibleName(QStringLiteral("Italic"));
        italic->setCheckable(true);
        new Tooltip(italic, QStringLiteral("Italic"));
        wr->addWidget(italic);
        box->addWidget(weightRow);
        connect(weight, &Select::valueChanged, this,
                [this](const QString& value) { model::TextFontPatch patch;
                    // The values are the decimal strings the refresher gave the rows, so "700"
                    // becomes 700.
                    patch.weight = value.toDouble();
                    changeFont(patch); });
        // clicked is not sent by setChecked, so the refresher can set the mark without starting an
        // edit.
        connect(italic, &QPushButton::clicked, this, [this] {
            const auto& l = layer();
            if (!l) return;
            model::TextFontPatch patch;
            // The new state is the opposite of what the layer stores, not what the button shows,
            // because a checkable button has already flipped itself by now.
            patch.italic = !l->font.italic;
            changeFont(patch);
        });

        // Size, line height and letter spacing.
        auto* size = textField(QStringLiteral("Aa"), QStringLiteral("Font size"), env_, parent);
        size->setRange(4, 800);
        size->setStep(0.05);
        size->setPrecision(1);
        // The inner lambda refers to v on this stack frame, so the updater has to run it before
        // returning and must not keep it. The same goes for the other fields.
        size->onChange = [update](double v) { update([&](Layer& t) { t.font.size = v; }); };
        auto* lineHeight = textField(QStringLiteral("↕"), QStringLiteral("Line height"), env_, parent);
        lineHeight->setRange(0.5, 4);
        lineHeight->setStep(0.05);
        // Scrubbing moves by 0.01 and stepping by 0.05, so two decimals are needed to show either.
        lineHeight->setScrubStep(0.01);
        lineHeight->setPrecision(2);
        lineHeight->setSuffix(QStringLiteral("×"));
        lineHeight->onChange = [update](double v) { update([&](Layer& t) { t.font.lineHeight = v; }); };
        box->addWidget(pair(parent, size, lineHeight));
        auto* spacing = textField(QStringLiteral("↔"), QStringLiteral("Letter spacing"), env_, parent);
        spacing->setRange(-50, 200);
        spacing->setStep(0.5);
        spacing->setPrecision(1);
        spacing->onChange = [update](double v) { update([&](Layer& t) { t.font.letterSpacing = v; }); };

        // Alignment, beside the letter spacing.
        auto* align = new ToggleGroup(ToggleGroup::Single, parent);
        align->setAccessibleName(QStringLiteral("Text alignment"));
        align->setVariant(ToggleVariant::Outline);
        align->setSize(ToggleSize::Sm);
        align->setSpacing(0);
        // The first string of each pair is the item's value, the icon's kind and the text stored
        // in the layer, so all three uses have to change together.
        const std::pair<const char*, const char*> aligns[] = {
            {"left", "Align text left"}, {"center", "Center text"}, {"right", "Align text right"}};
        for (const auto& [value, name] : aligns) {
            ToggleGroupItem* item = align->addItem(QString::fromLatin1(value), QString());
            item->setIcon(textIcon(QString::fromLatin1(value)));
            item->setIconSize(QSize(16, 16));
            item->setAccessibleName(QString::fromLatin1(name));
            new Tooltip(item, QString::fromLatin1(name));
        }
        auto* spacingRow = new FieldGrid(parent);
        spacingRow->add(spacing);
        spacingRow->add(align);
        box->addWidget(spacingRow);
        connect(align, &ToggleGroup::valueChanged, this, [update, align, this](const QString& value) {
            // Pressing the chosen alignment again keeps it.
            if (value.isEmpty()) {
                if (const auto& l = layer()) align->setValue(l->align);
                return;
            }
            update([&](Layer& t) {
                // Value and flag change in one update, so one undo step brings back both.
                t.align = value;
                t.alignUnset = false;
            });
        });

        // Width mode.
        auto* widthCaption = new Caption(QStringLiteral("Width"), parent);
        box->addWidget(widthCaption);
        auto* width = new ToggleGroup(ToggleGroup::Single, parent);
        width->setAccessibleName(QStringLiteral("Text width"));
        width->setVariant(ToggleVariant::Outline);
        width->setSize(ToggleSize::Sm);
        width->setSpacing(0);
        // The label doubles as the item's value. The handler and the refresher compare against or
        // set these exact words, so rewording one here means rewording it there too.
        for (const char* label : {"Fit to text", "Fixed, wraps"}) {
            ToggleGroupItem* item = width->addItem(QString::fromUtf8(label), QString::fromUtf8(label));
            item->setAccessibleName(QString::fromUtf8(label));
        }
        box->addWidget(width);
        connect(width, &ToggleGroup::valueChanged, this, [update, width, this](const QString& value) {
            // An empty value means the chosen item was pressed again: the layer stays as it is and
            // the mark is put back from it.
            if (value.isEmpty()) {
                if (const auto& l = layer()) width->setValue(l->autoWidth ? "Fit to text" : "Fixed, wraps");
                return;
            }
            const bool autoWidth = value == u"Fit to text";
            update([&](Layer& t) {
                t.autoWidth = autoWidth;
                t.autoWidthUnset = false;
            });
        });

        box->addWidget(new HintText(kTextEditHint, parent));

        // The refresher is a const lambda holding copies, so the key of the last filled list sits
        // behind a shared pointer that it can write through from one call to the next.
        auto shownWeights = std::make_shared<QString>();
        refreshers.push_back([=, this](const Layer& t) {
            picker_->setFamily(t.font.family);
            const bool isMissing = missingFontLine(t.font.family).has_value();
            // The colour is read at each refresh, not at build, so a changed theme shows from the
            // next refresh on.
            if (isMissing)
                missing->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(currentTheme().destructive.name()));
            missing->setVisible(isMissing);
            const model::FontFamilyInfo info = model::getFontFamily(t.font.family);
            const QString key = weightsKey(info.weights);
            // The rows are rebuilt only when the weights differ. Going from one family with 400
            // and 700 to another with the same two keeps them.
            if (key != *shownWeights) {
                *shownWeights = key;
                // The select reports only what a person chooses: filling it
                // needs no blocker (and a blocker would leave its check mark behind).
                weight->clearItems();
                for (int w : info.weights) {
                    weight->addItem(fontWeightLabel(w), QString::number(w));
                    // The row just added is the last one. Its number goes under the role that
                    // WeightItemDelegate reads, and both places must use the same role.
                    weight->setItemData(weight->count() - 1, w, Qt::UserRole + 60);
                }
            }
            // This comes after the refill, since the row must exist before it can be chosen. The
            // stored weight is rounded because the values are whole numbers as text: 400.0 looks
            // for "400".
            weight->setValue(QString::number(static_cast<int>(std::lround(t.font.weight))));
            italic->setChecked(t.font.italic);
            size->setValue(t.font.size);
            lineHeight->setValue(t.font.lineHeight);
            spacing->setValue(t.font.letterSpacing);
            align->setValue(t.align);
            width->setValue(t.autoWidth ? QStringLiteral("Fit to text") : QStringLiteral("Fixed, wraps"));
        });
    });
}

// Shared exit for the picker, the weight select and the italic button. Without a layer, or with a
// locked one, nothing happens. The id is copied into the list, so the call does not rely on the
// layer object staying in place while it is edited.
void TextSection::changeFont(const model::TextFontPatch& patch) {
    const model::LayerPtr& l = layer();
    if (!l || l->locked) return;
    model::setTextFont(env_.store(), env_.ui(), {l->id}, patch);
}

}  // namespace tovasco::ui::properties
