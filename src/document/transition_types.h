#pragma once
// The catalogue of frame transition types, in picker order.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tovasco::model {

struct TransitionTypeInfo {
    QString value;
    QString label;
    QStringList directions;  // the first is the default; empty: no directions
    bool usesColor = false;
    bool featured = false;
};

const std::vector<TransitionTypeInfo>& transitionTypes();
// The entry of that value, else the "none" entry.
const TransitionTypeInfo& getTransitionType(const QString& type);
QString transitionLabel(const QString& type);
bool isTransitionType(const QString& value);
// Nothing for a type without directions; else the direction when allowed,
// else the type's first direction.
std::optional<QString> normalizeTransitionDirection(const QString& type, const QString& direction);

inline const char* const defaultTransitionColor = "#0f172a";
inline constexpr double maxTransitionDurationMs = 5000;
inline constexpr double minTransitionDurationMs = 100;

}  // namespace tovasco::model
