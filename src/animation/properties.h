#pragma once
// The registry of animatable properties: which layers each applies to, the
// layer's own value, how values combine, interpolate and are applied, and the
// defaults of a new block.

#include "animation/layer_state.h"
#include "animation/values.h"
#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::model {

enum class PropertyKind { Point, Number, Color, Composite, Toggle, Text, Shape };

// Per-unit change of a split text unit; only the fields the property sets.
struct UnitDelta {
    std::optional<double> dx;
    std::optional<double> dy;
    std::optional<double> scale;
    std::optional<double> rotation;
    std::optional<double> opacity;
    std::optional<QString> fill;
    std::optional<double> scaleX;
    std::optional<double> scaleY;
    std::optional<double> skewX;
    std::optional<double> skewY;
    std::optional<double> scramble;
    std::optional<double> blur;
    bool operator==(const UnitDelta&) const = default;
};

struct AnimatableProperty {
    QString id;
    QString label;
    QString group;
    PropertyKind kind = PropertyKind::Number;
    bool instant = false;
    bool splittable = false;
    bool (*supports)(const Layer&) = nullptr;
    PropertyValue (*base)(const Layer&) = nullptr;
    // How an "offset" value combines with the base; null when there is no rule.
    PropertyValue (*offset)(const PropertyValue& base, const Json& value) = nullptr;
    PropertyValue (*interpolate)(const PropertyValue& a, const PropertyValue& b, double t) = nullptr;
    // Writes the value into the state within the property's limits; null: nothing written.
    void (*apply)(AnimatedLayerState& state, const PropertyValue& value) = nullptr;
    // Per-unit delta for split text; null for properties that are not splittable.
    UnitDelta (*unit)(const PropertyValue& value, const PropertyValue& base) = nullptr;
    AnimationValue from;
    AnimationValue to;
    QString color;  // bar colour in the timeline
    std::vector<ValueKind> refKinds;
    std::vector<QString> options;  // reveal: the directions

    // A new block of this property; `id` is a fresh one when empty.
    AnimationBlock defaultBlock(const Layer& layer, double startMs, const QString& id = {}) const;
};

const std::vector<QString>& propertyGroups();
// The registry in its order.
const std::vector<AnimatableProperty>& animatableProperties();
const std::vector<QString>& animatablePropertyIds();
// Id and label of every property, in registry order.
const std::vector<std::pair<QString, QString>>& propertyLabels();
// The label of a property id; the id itself when it is not in the registry.
QString propertyLabel(const QString& id);
// The entry of an id, or null for an id that is not in the registry.
const AnimatableProperty* findAnimatableProperty(const QString& id);

bool canAnimateProperty(const Layer& layer, const QString& propertyId);
// The layer's own value; empty (monostate) for an id not in the registry.
PropertyValue propertyBaseValue(const Layer& layer, const QString& propertyId);

// The stored JSON value read as a value of the property (a value that does
// not fit the property's type reads as `fallback`).
PropertyValue propertyValueFromJson(const AnimatableProperty& property, const Json& value,
                                    const PropertyValue& fallback);
// The value as it is stored in blocks.
Json propertyValueToJson(const PropertyValue& value);

PropertyValue resolveAnimationValue(const AnimationValue& value, const QString& propertyId, const PropertyValue& base,
                                    const PropertyValue& current);
PropertyValue resolveAnimationValue(const AnimationValue& value, const AnimatableProperty& property,
                                    const PropertyValue& base, const PropertyValue& current);

// A value read as a number (0 when it is not one), and as a boolean.
double numberOf(const PropertyValue& value);
bool truthOf(const PropertyValue& value);

}  // namespace tovasco::model
