#pragma once
// The colour field's logic: the recent colours kept in local storage, the
// colours a project uses, and reading the hex and alpha texts. No widget code.

#include "document/records.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tovasco::engine {
class LocalStorage;
}

namespace tovasco::ui::properties {

inline constexpr char kRecentColorsKey[] = "tovasco-recent-colors";
inline constexpr int kMaxRecentColors = 8;

// Local storage reads and writes whose failures are ignored (nothing read,
// nothing written), as the inspector's remembered settings allow.
std::optional<QString> readSetting(const engine::LocalStorage* storage, const QString& key);
void writeSetting(engine::LocalStorage* storage, const QString& key, const QString& value);

// The stored list as text: a JSON array whose text members count, the first 8;
// anything else is an empty list.
QStringList parseRecentColors(const QString& stored);
// The stored recent colours, newest first (empty without storage).
QStringList readRecentColors(const engine::LocalStorage* storage);
// Puts the colour (lower case) first, drops its other places, keeps 8, stores
// the list and returns it.
QStringList pushRecentColor(engine::LocalStorage* storage, const QString& color);

// The colours of the project by how often they are used, most used first
// (ties in the order first met), at most `limit`: backgrounds, fills and
// gradient stops, colour-wipe transitions, strokes and shadows (switched on
// or not), text range colours and absolute colour values of animation
// blocks. Every colour is normalised; texts that aren't colours count nothing.
QStringList collectProjectColors(const model::Project& project, int limit = 16);

// The colour a field shows: the value normalised, or "#000000".
QString fieldColor(const QString& value);
// The hex text as the field shows it (upper case).
QString hexFieldText(const QString& color);
// The field's alpha in percent, rounded.
int alphaPercent(const QString& color);
// The colour with the typed alpha text: 1 to 3 digits set alpha to
// min(100, n) / 100; nothing for other texts.
std::optional<QString> colorWithAlphaText(const QString& color, const QString& typed);

}  // namespace tovasco::ui::properties
