// The per-kind sections' own rules: numbers, texts, repeat layouts and what
// an instance can override.

#include "document/factories.h"
#include "features/properties/kind_logic.h"

#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Layer;
using model::LayerType;

namespace {

// Children are held as shared pointers to const layers, so a layer is finished first and then
// wrapped. Changing it afterwards means putting a new pointer in its place.
model::LayerPtr layerOf(Layer l) { return std::make_shared<const Layer>(std::move(l)); }

// Sets only the id, type and name. Everything else keeps the defaults of Layer, so a test sets
// just the fields its rule depends on.
Layer child(const QString& id, LayerType type, const QString& name) {
    Layer l;
    l.id = id;
    l.type = type;
    l.name = name;
    return l;
}

}  // namespace

TEST(KindLogic, InnerSizeIsHeldToItsRange) {
    // A typed percentage becomes a ratio held between 0.10 and 0.95: 99 gives 0.95 and 3 gives
    // 0.10. Both limits are themselves allowed, and fractions are kept, so 62.5 gives 0.625.
    const struct {
        double typed;
        double ratio;
    } cases[] = {{45, 0.45}, {99, 0.95}, {95, 0.95}, {10, 0.10}, {3, 0.10}, {62.5, 0.625}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(innerRatioFromPercent(c.typed), c.ratio) << c.typed;
    EXPECT_EQ(innerSizePercent(0.455), 46);  // halves round up
    EXPECT_EQ(innerSizePercent(0.45), 45);
}

TEST(KindLogic, IconTexts) {
    Layer icon = child("i", LayerType::Icon, "Icon");
    icon.iconName = "ArrowUpRight";
    // The icon's name is split at its capitals and only the first word keeps one. No style has
    // been set yet, and that reads as Outline.
    EXPECT_EQ(iconInfoLine(icon), "Arrow up right · Outline");
    EXPECT_EQ(iconStyleSwitchLabel(icon), "Use filled");
    EXPECT_EQ(otherIconStyle(icon), "fill");
    setIconStyle(icon, "fill");
    EXPECT_EQ(icon.iconStyle, QString("fill"));
    EXPECT_EQ(iconInfoLine(icon), "Arrow up right · Filled");
    EXPECT_EQ(iconStyleSwitchLabel(icon), "Use outline");
    setIconStyle(icon, "outline");
    EXPECT_FALSE(icon.iconStyle.has_value());  // outline is the missing key

    const IconStyleMissing filled = iconStyleMissingToast("ArrowUpRight", "fill");
    EXPECT_EQ(filled.title, "There's no filled arrow up right icon.");
    EXPECT_EQ(filled.description, "Use Replace to pick a similar one.");
    // A digit starts a word of its own, and inside the sentence the name is all lower case:
    // Building2 becomes "building 2".
    EXPECT_EQ(iconStyleMissingToast("Building2", "outline").title, "There's no outline building 2 icon.");
}

TEST(KindLogic, PictureAndGroupTexts) {
    EXPECT_EQ(assetSizeLine("beach.png", 1200, 800), "beach.png · 1200 × 800");
    EXPECT_EQ(groupChildrenText(1), "1 layer inside. Double-click the group on the canvas to edit them.");
    EXPECT_EQ(groupChildrenText(3), "3 layers inside. Double-click the group on the canvas to edit them.");
    // Only exactly one layer takes the singular, so zero reads "0 layers".
    EXPECT_EQ(groupChildrenText(0), "0 layers inside. Double-click the group on the canvas to edit them.");
}

TEST(KindLogic, FeatherIsTheTopmostChildsBlur) {
    Layer group = child("g", LayerType::Group, "Mask");
    group.mask = model::GroupMask{};
    EXPECT_EQ(maskFeather(group), 0);
    setMaskFeather(group, 12);  // no children: nothing to change
    EXPECT_TRUE(group.children.empty());
    group.children = {layerOf(child("a", LayerType::Rect, "Photo")), layerOf(child("b", LayerType::Ellipse, "Shape"))};
    // Kept to compare addresses later: setting the feather may replace only the last child's
    // pointer, as the children are const.
    const model::LayerPtr bottom = group.children.front();
    setMaskFeather(group, 12);
    EXPECT_EQ(group.children.back()->blur, 12.0);
    EXPECT_EQ(group.children.front(), bottom);  // the other child is the very same record
    EXPECT_FALSE(group.blur.has_value());
    EXPECT_EQ(maskFeather(group), 12);
}

TEST(KindLogic, RepeatLayouts) {
    Layer l = child("r", LayerType::Rect, "Box");
    l.width = 100;
    l.height = 60;
    EXPECT_EQ(repeatLayoutValue(l), "off");
    const auto grid = repeaterForLayout(l, "grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->mode, "grid");
    EXPECT_EQ(grid->columns, 4);
    EXPECT_EQ(grid->rows, 3);
    // The gaps follow the layer's own size, here a quarter of it: 100 / 4 = 25 across and 60 / 4 =
    // 15 down.
    EXPECT_EQ(grid->gapX, 25);
    EXPECT_EQ(grid->gapY, 15);
    EXPECT_TRUE(repeatNote(*grid).startsWith("12 copies, the original included."));
    EXPECT_EQ(repeatNote(*grid),
              "12 copies, the original included. Copies play the layer's animations, each one later by the stagger.");

    // A new layout keeps what was set and changes only the mode.
    l.repeater = grid;
    // 40 differs from the 25 a new grid would get, so the check below can tell a kept gap from a
    // recomputed one.
    l.repeater->gapX = 40;
    const auto ring = repeaterForLayout(l, "radial");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->mode, "radial");
    EXPECT_EQ(ring->gapX, 40);
    EXPECT_EQ(ring->columns, 4);
    // A ring's note takes its number from count, where the grid's came from 4 columns × 3 rows =
    // 12.
    EXPECT_TRUE(repeatNote(*ring).startsWith(QString::number(ring->count) + " copies"));
    // "off" gives no repeater even though the layer still has one.
    EXPECT_FALSE(repeaterForLayout(l, "off"));

    // Without one, a ring starts from the ring's default.
    l.repeater.reset();
    const auto fresh = repeaterForLayout(l, "radial");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->count, 8);
    EXPECT_EQ(fresh->radius, 150);
}

TEST(KindLogic, ComponentTexts) {
    model::Project p;
    Layer g = child("g", LayerType::Group, "Group 4");
    g.component = model::ComponentLink{"c1", true, std::nullopt, model::Json::object()};
    // The name is looked up by the link's id in the project's components. Without a match the
    // layer's own name stands in.
    EXPECT_EQ(componentName(p, g), "Group 4");  // not in the list
    p.components = std::vector<model::ComponentEntry>{{"c1", "Card", model::Json::object()}};
    EXPECT_EQ(componentName(p, g), "Card");
    EXPECT_EQ(mainComponentLine("Card", 1), "Main of “Card” · 1 instance");
    EXPECT_EQ(mainComponentLine("Card", 0), "Main of “Card” · 0 instances");
    EXPECT_EQ(mainComponentLine("Card", 2), "Main of “Card” · 2 instances");
    EXPECT_EQ(instanceLine("Card"), "Instance of “Card”");
}

TEST(KindLogic, OverridableChildrenInDepthFirstOrder) {
    Layer title = child("t", LayerType::Text, "Title");
    title.text = "Hello";
    Layer photo = child("p", LayerType::Image, "Photo");
    photo.assetId = "img-1";
    Layer badge = child("b", LayerType::Ellipse, "Badge");
    badge.fill = model::Fill::solid("#ff0000");
    Layer texture = child("x", LayerType::Rect, "Texture");
    // A shape filled with a picture is offered as a Picture just like an image layer, but its
    // asset id comes from the fill.
    texture.fill.type = model::FillType::Image;
    texture.fill.assetId = "img-2";
    Layer gradient = child("d", LayerType::Rect, "Glow");
    gradient.fill.type = model::FillType::LinearGradient;
    Layer inner = child("in", LayerType::Group, "Inner");
    // Inner goes second in the list below, so its badge and texture must come out between the
    // title and the photo.
    inner.children = {layerOf(badge), layerOf(texture)};
    const auto list = overridableChildren({layerOf(title), layerOf(inner), layerOf(gradient), layerOf(photo)});
    // Stops the test on a wrong size, because the loop below indexes the four expected entries by
    // the list's length.
    ASSERT_EQ(list.size(), 4u);  // the group and the gradient are not offered
    const struct {
        const char* id;
        OverrideKind kind;
    } expected[] = {{"t", OverrideKind::Text}, {"b", OverrideKind::Color}, {"x", OverrideKind::Picture},
                    {"p", OverrideKind::Picture}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].baseId, expected[i].id);
        EXPECT_EQ(list[i].kind, expected[i].kind) << expected[i].id;
    }
    // Each kind carries the main's value in its own field: text, colour or asset id.
    EXPECT_EQ(list[0].mainText, "Hello");
    EXPECT_EQ(list[1].mainColor, "#ff0000");
    EXPECT_EQ(list[2].mainAssetId, "img-2");
    EXPECT_EQ(list[3].mainAssetId, "img-1");
}
