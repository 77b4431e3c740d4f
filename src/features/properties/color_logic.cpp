/*
 * Works on colours as text, without widgets. One half keeps the recent colours as a JSON array in
 * local storage: a push reads the stored list, changes it and writes it back, and a storage
 * failure counts as nothing stored. The other half walks a project's frames and layers to count
 * its colours, and turns stored or typed text into what a field shows. Counting and display both
 * go through model::normalizeHex, so spellings that it maps to one value are one colour.
 */
#include "features/properties/color_logic.h"

#include "base/numbers.h"
#include "document/colors.h"
#include "files/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>
#include <map>

namespace tovasco::ui::properties {

std::optional<QString> readSetting(const engine::LocalStorage* storage, const QString& key) {
    if (!storage) return std::nullopt;
    try {
        return storage->getItem(key);
    } catch (const engine::StorageError&) {
        return std::nullopt;  // read as never stored
    }
}

void writeSetting(engine::LocalStorage* storage, const QString& key, const QString& value) {
    if (!storage) return;
    try {
        storage->setItem(key, value);
    } catch (const engine::StorageError&) {
        // Kept for this view only; the next start has the default.
    }
}

QStringList parseRecentColors(const QString& stored) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    QStringList colors;
    // Members that aren't text are skipped without using up one of the eight places. The text
    // itself isn't checked for being a colour.
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString()) continue;
        colors << v.toString();
        if (colors.size() == kMaxRecentColors) break;
    }
    return colors;
}

QStringList readRecentColors(const engine::LocalStorage* storage) {
    const auto stored = readSetting(storage, kRecentColorsKey);
    return stored ? parseRecentColors(*stored) : QStringList{};
}

// Starts from the stored list, not from a caller's copy, and returns the new list even when
// storing it fails. With eight colours stored, a new one makes nine and the last is dropped; one
// already listed in lower case only moves to the front.
QStringList pushRecentColor(engine::LocalStorage* storage, const QString& color) {
    const QString c = color.toLower();
    QStringList list = readRecentColors(storage);
    list.removeAll(c);
    list.prepend(c);
    while (list.size() > kMaxRecentColors) list.removeLast();
    QJsonArray array;
    for (const QString& s : list) array.append(s);
    writeSetting(storage, kRecentColorsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    return list;
}

namespace {

// counts_ holds the tally per normalised colour and order_ the order first met. Both gain a colour
// together, so at() in result() finds an entry for whatever order_ holds.
class ColorCounter {
public:
    void add(const QString& text) {
        const auto color = model::normalizeHex(text);
        if (!color) return;
        auto [it, inserted] = counts_.try_emplace(*color, Entry{0, order_.size()});
        if (inserted) order_.push_back(*color);
        ++it->second.count;
    }
    void addFill(const model::Fill& fill) {
        if (fill.type == model::FillType::Solid) add(fill.color);
        else if (fill.isGradient())
            for (const auto& stop : fill.stops) add(stop.color);
    }
    QStringList result(int limit) const {
        std::vector<QString> sorted = order_;
        // The stable sort leaves ties in the order first met: A, B, B, C gives B, A, C.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [this](const QString& a, const QString& b) { return counts_.at(a).count > counts_.at(b).count; });
        QStringList out;
        for (const QString& c : sorted) {
            if (out.size() >= limit) break;
            out << c;
        }
        return out;
    }

private:
    struct Entry {
        int count;
        size_t first;
    };
    std::map<QString, Entry> counts_;
    std::vector<QString> order_;
};

// A first sieve for animation values, which may be numbers or other text. It lets five or seven
// digits through; normalizeHex in add() has the last word.
bool isHexLike(const model::Json& value) {
    if (!value.is_string()) return false;
    static const QRegularExpression pattern("^#?[0-9a-fA-F]{3,8}$");
    return pattern.match(QString::fromStdString(value.get<std::string>())).hasMatch();
}

void countLayer(ColorCounter& counter, const model::Layer& layer) {
    counter.addFill(layer.fill);
    counter.add(layer.stroke.color);
    counter.add(layer.shadow.color);
    if (layer.type == model::LayerType::Text && layer.marks) {
        for (const auto& mark : *layer.marks)
            if (mark.style.color) counter.add(*mark.style.color);
    }
    // Both ends count, so a block that goes from a colour to the same colour adds two.
    for (const auto& block : layer.animations) {
        for (const model::AnimationValue* v : {&block.from, &block.to}) {
            if (v->kind == model::ValueKind::Absolute && isHexLike(v->value))
                counter.add(QString::fromStdString(v->value.get<std::string>()));
        }
    }
    for (const auto& child : layer.children) countLayer(counter, *child);
}

}  // namespace

QStringList collectProjectColors(const model::Project& project, int limit) {
    ColorCounter counter;
    for (const auto& frame : project.frames) {
        counter.addFill(frame->background);
        if (frame->transitionOut.type == "color-wipe" && frame->transitionOut.color)
            counter.add(*frame->transitionOut.color);
        for (const auto& layer : frame->layers) countLayer(counter, *layer);
    }
    return counter.result(limit);
}

QString fieldColor(const QString& value) { return model::normalizeHex(value).value_or("#000000"); }

QString hexFieldText(const QString& color) { return fieldColor(color).toUpper(); }

int alphaPercent(const QString& color) {
    return static_cast<int>(base::roundHalfUp(model::parseColor(fieldColor(color)).a * 100));
}

std::optional<QString> colorWithAlphaText(const QString& color, const QString& typed) {
    // At most three digits, so toInt() can't overflow. "150" gives alpha 1, "45" gives 0.45, and
    // "", "-5" or "50%" give nothing.
    static const QRegularExpression digits("^[0-9]{1,3}$");
    const QString t = typed.trimmed();
    if (!digits.match(t).hasMatch()) return std::nullopt;
    model::Rgba rgba = model::parseColor(fieldColor(color));
    rgba.a = std::min(100, t.toInt()) / 100.0;
    return model::formatHex(rgba);
}

}  // namespace tovasco::ui::properties
