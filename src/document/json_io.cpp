/*
 * Converts the document's records to and from JSON and prints JSON as text. One table per record
 * type drives both directions: reading looks each key of the object up in the table and then fills
 * in what was absent, and writing walks the fields and adds the unknown keys back from `extra`.
 * Nested records, lists, layers and frames recurse through the tables of their own types. Values
 * of the wrong type give a default or are left out instead of raising an error, so a syntax error
 * in the text is what a caller has to expect from parseJson. The tables are function-local
 * statics, built on first use and only read afterwards.
 */
#include "document/json_io.h"

#include "base/numbers.h"

#include <bitset>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace tovasco::model {

// ---------------------------------------------------------------- text

namespace {

// Escapes quotes, backslashes and control characters, and copies the other bytes as they are, so
// UTF-8 text stays readable in the output. The loop variable is unsigned for a reason: as a signed
// char, the first byte of a multi-byte character would be negative, pass the test for values below
// 0x20 and be escaped as a control character.
void writeString(std::string& out, const std::string& s) {
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

// Prints one value and calls itself for the members, with `depth` counting the containers around
// it. A negative indent gives one line without spaces. With an indent of 2, the 1 in {"a":[1]}
// stands at depth 2 and gets four spaces, while its closing bracket goes back to depth 1 and two
// spaces. An indent of 0 still breaks lines, but adds no spaces.
void writeValue(std::string& out, const Json& v, int indent, int depth) {
    auto newline = [&](int d) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<size_t>(indent * d), ' ');
    };
    switch (v.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        // Signed and unsigned integers are separate types in the JSON library. Each is printed
        // through its own 64-bit type, since an unsigned value above the signed maximum wouldn't
        // survive the signed one.
        case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            // JSON has no notation for NaN or infinity. The null written instead isn't a number,
            // so on reading back a plain number field takes its fallback and an optional one
            // becomes unset.
            out += std::isfinite(d) ? base::formatNumber(d) : "null";
            break;
        }
        case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            // Leaves early so that an empty array stays "[]" in indented output too, without line
            // breaks between the brackets.
            if (v.empty()) {
                out += "[]";
                break;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                writeValue(out, item, indent, depth + 1);
            }
            newline(depth);
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                break;
            }
            out.push_back('{');
            bool first = true;
            // Members come out in the order in which the object iterates, so the order of keys in
            // the text is decided where the object is filled.
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                writeString(out, it.key());
                out += indent < 0 ? ":" : ": ";
                writeValue(out, it.value(), indent, depth + 1);
            }
            newline(depth);
            out.push_back('}');
            break;
        }
        // Reached by the library's binary and discarded values, which have no JSON text of their
        // own.
        default: out += "null"; break;
    }
}

}  // namespace

// Starts at depth 0, so the outermost closing bracket stands at the left margin, and no line break
// follows it.
std::string jsonText(const Json& value, int indent) {
    std::string out;
    writeValue(out, value, indent, 0);
    return out;
}

QString jsonTextQ(const Json& value, int indent) { return QString::fromStdString(jsonText(value, indent)); }

// Malformed text makes the library throw its parse_error, which isn't caught here and reaches the
// caller. The record readers further down work on the parsed value and answer an unexpected shape
// with defaults.
Json parseJson(const std::string& text) { return Json::parse(text); }

// The fallback stands in for a value of another type, such as a number or null. An empty string is
// still a string and comes back empty, not as the fallback.
QString qstr(const Json& value, const QString& fallback) {
    if (!value.is_string()) return fallback;
    return QString::fromStdString(value.get_ref<const std::string&>());
}

// Both directions go through UTF-8: toStdString encodes here, and fromStdString decodes in qstr.
Json jstr(const QString& text) { return Json(text.toStdString()); }

// ---------------------------------------------------------------- field tables

// Every record is read and written through one table of its fields: the key,
// the kinds of the record it belongs to, how a present value is read (a value
// of the wrong type takes the default), what a missing key gives, and how the
// value is written (optional fields write nothing when absent). The keys a
// record knows are the keys of its table: the reader keeps every other key in
// `extra`, in order, and the writer puts them back after the fields, leaving
// out any key that a field of the record's kind writes itself.

namespace {

using Kinds = std::uint32_t;
// With all bits set, a field matches whatever kind a record has, and a record type without kinds
// matches all of its fields.
constexpr Kinds anyKind = ~Kinds{0};

// Turns an enumerator into one bit: the value 3 gives 1 << 3, which is 8. The mask has 32 bits, so
// the enumerators used here must stay between 0 and 31; a larger shift is undefined.
template <typename E>
constexpr Kinds kindBit(E value) {
    return Kinds{1} << static_cast<unsigned>(value);
}

// Combines several kinds into one mask, so a field shared by images and videos, for example, is
// listed once.
template <typename E, typename... Rest>
constexpr Kinds kindBits(E first, Rest... rest) {
    return (kindBit(first) | ... | kindBit(rest));
}

// One entry of a table. Only `missing` may be empty, as the table tests it before the call; `read`
// and `write` are called without a test, so each field has to supply both.
template <typename R>
struct Field {
    // The table's index keeps views of these characters, and the write functions hold the pointer
    // too, so the key must outlive the table. The string literals used below do.
    const char* key;
    std::function<void(R&, const Json&)> read;   // the key is present
    std::function<void(R&)> missing;             // the key is absent; empty: the record keeps its value
    std::function<void(const R&, Json&)> write;  // writes the key unless the record has no value
    Kinds kinds = anyKind;
};

// Limits a field to the given kinds. It replaces the mask instead of narrowing it, so wrapping a
// field twice leaves just the outer kinds in force.
template <typename R>
Field<R> only(Kinds kinds, Field<R> field) {
    field.kinds = kinds;
    return field;
}

// Reads and writes one record type from its list of fields. The kind decides which fields count: a
// key that belongs only to another kind is treated like an unknown one. So a solid fill with
// "angle": 45 keeps the angle in `extra` and writes it back, although the table has an angle field
// for linear gradients.
template <typename R>
class Table {
public:
    // With `kindOf`, the field `kindKey` names the record's kind and is read first.
    Table(std::vector<Field<R>> fields, Json R::*extra, Kinds (*kindOf)(const R&) = nullptr,
          const char* kindKey = "type")
        : fields_(std::move(fields)), extra_(extra), kindOf_(kindOf) {
        // readInto marks the fields it has handled in a bitset of this size, and bitset::set
        // throws on a position beyond it. Checking here makes an oversized table fail when it is
        // built and not in the middle of reading.
        if (fields_.size() > maxFields) throw std::logic_error("a record table holds too many fields");
        // emplace keeps the first entry for a key, so each key may stand in a table once. Two
        // fields with the same key can't be told apart by their kinds: the second would not be
        // found when a key is looked up.
        for (size_t i = 0; i < fields_.size(); ++i) index_.emplace(std::string_view(fields_[i].key), i);
        // at() throws std::out_of_range when no field has the kind's key. Without kindOf_ the
        // position stays 0 and isn't used.
        if (kindOf_) kindField_ = index_.at(kindKey);
    }

    // Reads `j` into `r`, which holds what the fields without a default keep.
    void readInto(R& r, const Json& j) const {
        // A value that isn't an object is treated like an empty object: no key is found, and the
        // fields are handled as missing. A list element such as 5 therefore becomes a record of
        // defaults.
        const bool object = j.is_object();
        std::bitset<maxFields> seen;
        Kinds kind = anyKind;
        // The kind has to be known before the other keys can be sorted into fields and extras.
        // Reading it ahead of the loop makes the result independent of where "type" stands in the
        // object.
        if (kindOf_) {
            const Field<R>& f = fields_[kindField_];
            const auto it = object ? j.find(f.key) : j.end();
            if (object && it != j.end()) f.read(r, *it);
            else if (f.missing) f.missing(r);
            // Marked in both cases, so the loop doesn't read the kind a second time and the last
            // pass doesn't reset it.
            seen.set(kindField_);
            kind = kindOf_(r);
        }
        if (object) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                const auto at = index_.find(std::string_view(it.key()));
                // Both conditions must hold for a key to be read as a field: the table knows it,
                // and the field belongs to this record's kind. A key that fails either goes to
                // `extra`, or is dropped when the record has none.
                if (at != index_.end() && (fields_[at->second].kinds & kind)) {
                    if (seen.test(at->second)) continue;
                    fields_[at->second].read(r, it.value());
                    seen.set(at->second);
                } else if (extra_) {
                    (r.*extra_)[it.key()] = it.value();
                }
            }
        }
        // Runs after the loop, when it is clear which keys were absent. Fields of other kinds are
        // passed over and keep what the record started with, as do fields whose `missing` is
        // empty.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (!seen.test(i) && (fields_[i].kinds & kind) && fields_[i].missing) fields_[i].missing(r);
    }

    // The base is taken by value, filled and returned, so the caller's copy isn't changed. It
    // matters for fields without a fallback, which keep the base's value when their key is absent
    // or unusable.
    R read(const Json& j, R base = R{}) const {
        readInto(base, j);
        return base;
    }

    // Inserts the fields of the record's present kind in table order and then the extras. The kind
    // is worked out again here, since it may have changed after reading.
    Json write(const R& r) const {
        Json j = Json::object();
        const Kinds kind = kindOf_ ? kindOf_(r) : anyKind;
        for (const Field<R>& f : fields_)
            if (f.kinds & kind) f.write(r, j);
        if (extra_) {
            const Json& extra = r.*extra_;
            if (extra.is_object())
                for (auto it = extra.begin(); it != extra.end(); ++it) {
                    // A key that a field of this kind writes is never taken from `extra`,
                    // also when the field is absent.
                    const auto at = index_.find(std::string_view(it.key()));
                    // This matters when a record changes its kind after it was read. A rect read
                    // with a "crop" key holds it in `extra`; once the layer is an image, crop is a
                    // field of its own, and the old entry must not come back when the image has no
                    // crop.
                    if (at != index_.end() && (fields_[at->second].kinds & kind)) continue;
                    if (!j.contains(it.key())) j[it.key()] = it.value();
                }
        }
        return j;
    }

private:
    // The layer table is the largest, with 60 fields, so four more fit before this limit has to
    // grow.
    static constexpr size_t maxFields = 64;
    // Positions in this list are what index_, kindField_ and the bitset refer to, so the list must
    // not be reordered after construction.
    std::vector<Field<R>> fields_;
    std::unordered_map<std::string_view, size_t> index_;
    // May be null, as for points and path points. Keys that the table doesn't know are then
    // dropped on reading and don't return on writing.
    Json R::*extra_;
    Kinds (*kindOf_)(const R&);
    size_t kindField_ = 0;
};

// ---------------------------------------------------------------- field kinds

template <typename R>
Field<R> number(const char* key, double R::*m, double fallback) {
    // A missing key and a value of the wrong type both give the fallback, and text such as "12"
    // isn't converted. The value is held as a double, so an integer from the file goes out again
    // through the floating-point branch of writeValue.
    return {key, [m, fallback](R& r, const Json& v) { r.*m = v.is_number() ? v.get<double>() : fallback; },
            [m, fallback](R& r) { r.*m = fallback; }, [m, key](const R& r, Json& j) { j[key] = r.*m; }};
}

// A number that keeps the record's value when missing or of the wrong type.
template <typename R>
Field<R> numberOrKept(const char* key, double R::*m) {
    // Suits records whose default depends on where they are used. With a base of (0.5, 0.5), the
    // object {"x": 0.2} gives (0.2, 0.5), and an x that isn't a number leaves 0.5.
    return {key,
            [m](R& r, const Json& v) {
                if (v.is_number()) r.*m = v.get<double>();
            },
            nullptr, [m, key](const R& r, Json& j) { j[key] = r.*m; }};
}

template <typename R>
Field<R> optNumber(const char* key, std::optional<double> R::*m) {
    // Unset and 0 stay apart: 0 is written back as 0, while an unset value writes no key. A value
    // of the wrong type also becomes unset, so its key isn't written again.
    return {key,
            [m](R& r, const Json& v) {
                r.*m = v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
            },
            [m](R& r) { (r.*m).reset(); },
            [m, key](const R& r, Json& j) {
                if (r.*m) j[key] = *(r.*m);
            }};
}

// The functions capture the fallback as a bare pointer and turn it into text on each use, so it
// must live as long as the static table; string literals do. The fallback covers a missing key or
// another type, not an empty string in the file.
template <typename R>
Field<R> text(const char* key, QString R::*m, const char* fallback = "") {
    return {key, [m, fallback](R& r, const Json& v) { r.*m = qstr(v, QString::fromUtf8(fallback)); },
            [m, fallback](R& r) { r.*m = QString::fromUtf8(fallback); },
            [m, key](const R& r, Json& j) { j[key] = jstr(r.*m); }};
}

// An empty string counts as a value and is written back; a missing key or a value of another type
// leaves the member unset and writes nothing.
template <typename R>
Field<R> optText(const char* key, std::optional<QString> R::*m) {
    return {key,
            [m](R& r, const Json& v) {
                r.*m = v.is_string() ? std::optional<QString>(qstr(v)) : std::nullopt;
            },
            [m](R& r) { (r.*m).reset(); },
            [m, key](const R& r, Json& j) {
                if (r.*m) j[key] = jstr(*(r.*m));
            }};
}

// Accepts only JSON true and false. The numbers 0 and 1 count as the wrong type and give the
// fallback.
template <typename R>
Field<R> boolean(const char* key, bool R::*m, bool fallback) {
    return {key, [m, fallback](R& r, const Json& v) { r.*m = v.is_boolean() ? v.get<bool>() : fallback; },
            [m, fallback](R& r) { r.*m = fallback; }, [m, key](const R& r, Json& j) { j[key] = r.*m; }};
}

// Keeps three states: true, false and unset. An explicit false is written back as false, so a file
// that spells it out keeps the key.
template <typename R>
Field<R> optBoolean(const char* key, std::optional<bool> R::*m) {
    return {key,
            [m](R& r, const Json& v) {
                r.*m = v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt;
            },
            [m](R& r) { (r.*m).reset(); },
            [m, key](const R& r, Json& j) {
                if (r.*m) j[key] = *(r.*m);
            }};
}

// Any JSON value, kept as it is; absent when missing.
template <typename R>
Field<R> optValue(const char* key, std::optional<Json> R::*m) {
    // An explicit null is a value here and is written back as null. In the other optional fields a
    // null has the wrong type and leaves the member unset.
    return {key, [m](R& r, const Json& v) { r.*m = v; }, [m](R& r) { (r.*m).reset(); },
            [m, key](const R& r, Json& j) {
                if (r.*m) j[key] = *(r.*m);
            }};
}

// A nested record: read from an object (starting from `base`), otherwise the
// record keeps its value.
template <typename R, typename T>
Field<R> record(const char* key, T R::*m, const Table<T>& (*table)(), T base = T{}) {
    // The nested table is passed as a function and called while reading or writing, so it is built
    // when first needed and not while this field is set up. `base` applies only when an object is
    // present: for a missing key or another type the member keeps what the outer record started
    // with.
    return {key,
            [m, table, base](R& r, const Json& v) {
                if (v.is_object()) r.*m = table().read(v, base);
            },
            nullptr, [m, key, table](const R& r, Json& j) { j[key] = table().write(r.*m); }};
}

// An empty object still counts as present and gives a record of the nested table's fallbacks.
// Anything that isn't an object clears the member, so its key disappears on writing.
template <typename R, typename T>
Field<R> optRecord(const char* key, std::optional<T> R::*m, const Table<T>& (*table)(), T base = T{}) {
    return {key,
            [m, table, base](R& r, const Json& v) {
                r.*m = v.is_object() ? std::optional<T>(table().read(v, base)) : std::nullopt;
            },
            [m](R& r) { (r.*m).reset(); },
            [m, key, table](const R& r, Json& j) {
                if (r.*m) j[key] = table().write(*(r.*m));
            }};
}

// Each element starts from a default record, so the result has as many entries as the array and
// positions are kept. An array like [{}, 7] gives two default records.
template <typename T>
std::vector<T> readList(const Json& v, const Table<T>& table) {
    std::vector<T> out;
    out.reserve(v.size());
    for (const Json& item : v) out.push_back(table.read(item));
    return out;
}

// An empty vector gives an empty array and not null, so a plain list field writes its key even
// without elements.
template <typename T>
Json writeList(const std::vector<T>& items, const Table<T>& table) {
    Json a = Json::array();
    for (const T& item : items) a.push_back(table.write(item));
    return a;
}

// A list of records: every element is read as one, whatever its type; a
// value that isn't a list gives an empty list.
template <typename R, typename T>
Field<R> list(const char* key, std::vector<T> R::*m, const Table<T>& (*table)()) {
    return {key,
            [m, table](R& r, const Json& v) { r.*m = v.is_array() ? readList(v, table()) : std::vector<T>{}; },
            [m](R& r) { (r.*m).clear(); },
            [m, key, table](const R& r, Json& j) { j[key] = writeList(r.*m, table()); }};
}

// Unlike a plain list, this keeps "no list" and "empty list" apart: [] stays an empty list and is
// written as [], while a missing key or another type leaves the member unset.
template <typename R, typename T>
Field<R> optList(const char* key, std::optional<std::vector<T>> R::*m, const Table<T>& (*table)()) {
    return {key,
            [m, table](R& r, const Json& v) {
                r.*m = v.is_array() ? std::optional<std::vector<T>>(readList(v, table())) : std::nullopt;
            },
            [m](R& r) { (r.*m).reset(); },
            [m, key, table](const R& r, Json& j) {
                if (r.*m) j[key] = writeList(*(r.*m), table());
            }};
}

// A list of layers.
template <typename R>
Field<R> layers(const char* key, LayerList R::*m) {
    // Layers are held by shared pointer and can contain layers, so elements go through
    // layerFromJson and toJson instead of readList. Those calls fetch the layer table while a
    // value is read or written, when the table is complete; fetching it during its own
    // construction would enter the initialisation of the same static again.
    return {key,
            [m](R& r, const Json& v) {
                LayerList out;
                if (v.is_array()) {
                    out.reserve(v.size());
                    for (const Json& item : v) out.push_back(layerFromJson(item));
                }
                r.*m = std::move(out);
            },
            [m](R& r) { (r.*m).clear(); },
            [m, key](const R& r, Json& j) {
                Json a = Json::array();
                // Each pointer is dereferenced without a test, so a list of layers must not hold
                // null.
                for (const LayerPtr& l : r.*m) a.push_back(toJson(*l));
                j[key] = std::move(a);
            }};
}

// For values that the ready-made fields can't describe. The write function gets the whole object
// and sets its own key, so that key has to match the one given here, or reading won't find what
// was written.
template <typename R>
Field<R> custom(const char* key, std::function<void(R&, const Json&)> read, std::function<void(R&)> missing,
                std::function<void(const R&, Json&)> write) {
    return {key, std::move(read), std::move(missing), std::move(write)};
}

// ---------------------------------------------------------------- tables

#define TOVASCO_TABLE(Record, name, ...)                 \
    const Table<Record>& name() {                        \
        static const Table<Record> table(__VA_ARGS__);   \
        return table;                                    \
    }

// Has no fallbacks of its own, because a point's default belongs to its user: the centre of a
// radial fill and a layer's pivot start at (0.5, 0.5), and pointFromJson passes on the one its
// caller gives.
TOVASCO_TABLE(Point, pointTable, {numberOrKept("x", &Point::x), numberOrKept("y", &Point::y)}, nullptr)

TOVASCO_TABLE(GradientStop, stopTable,
              {text("color", &GradientStop::color, "#000000"), number("offset", &GradientStop::offset, 0)},
              &GradientStop::extra)

TOVASCO_TABLE(CropRect, cropTable,
              {number("x", &CropRect::x, 0), number("y", &CropRect::y, 0), number("width", &CropRect::width, 1),
               number("height", &CropRect::height, 1)},
              &CropRect::extra)

TOVASCO_TABLE(ImageAdjustments, adjustmentsTable,
              {number("brightness", &ImageAdjustments::brightness, 0),
               number("contrast", &ImageAdjustments::contrast, 0),
               number("saturation", &ImageAdjustments::saturation, 0), number("blur", &ImageAdjustments::blur, 0)},
              &ImageAdjustments::extra)

Kinds fillKind(const Fill& f) { return kindBit(f.type); }

// The masks keep each fill type to its own keys: a colour for solid fills, stops for both
// gradients, asset and fit for images and videos, trimming and sound for videos. A type name that
// isn't known reads as solid and is written back as "solid", while its other keys survive in
// `extra` unless a solid fill uses them.
const Table<Fill>& fillTable() {
    using T = FillType;
    const Kinds gradients = kindBits(T::LinearGradient, T::RadialGradient);
    const Kinds media = kindBits(T::Image, T::Video);
    const Kinds video = kindBit(T::Video);
    static const Table<Fill> table(
        {custom<Fill>(
             "type",
             [](Fill& f, const Json& v) { f.type = fillTypeFromName(qstr(v, "solid")).value_or(FillType::Solid); },
             [](Fill& f) { f.type = FillType::Solid; },
             [](const Fill& f, Json& j) { j["type"] = fillTypeName(f.type); }),
         only(kindBit(T::Solid), text("color", &Fill::color, "#000000")),
         only(kindBit(T::LinearGradient), number("angle", &Fill::angle, 0)),
         only(kindBit(T::RadialGradient), record("center", &Fill::center, pointTable, Point{0.5, 0.5})),
         only(kindBit(T::RadialGradient), number("radius", &Fill::radius, 0.5)),
         only(gradients, list("stops", &Fill::stops, stopTable)),
         only(media, text("assetId", &Fill::assetId)),
         only(media, text("fit", &Fill::fit, "cover")),
         only(media, optRecord("crop", &Fill::crop, cropTable)),
         only(video, number("trimStartMs", &Fill::trimStartMs, 0)),
         only(video, optNumber("trimEndMs", &Fill::trimEndMs)),
         only(video, number("volume", &Fill::volume, 1)),
         only(video, boolean("muted", &Fill::muted, false)),
         only(video, boolean("loop", &Fill::loop, false)),
         only(media, optRecord("adjustments", &Fill::adjustments, adjustmentsTable))},
        &Fill::extra, fillKind);
    return table;
}

// These fallbacks apply to an object that lacks some keys: {} gives a disabled stroke of width 4.
// When the whole "stroke" key of a layer is absent, the layer keeps the stroke it was constructed
// with instead.
TOVASCO_TABLE(Stroke, strokeTable,
              {boolean("enabled", &Stroke::enabled, false), text("color", &Stroke::color, "#1c1917"),
               number("width", &Stroke::width, 4)},
              &Stroke::extra)

TOVASCO_TABLE(Shadow, shadowTable,
              {boolean("enabled", &Shadow::enabled, false), text("color", &Shadow::color, "#00000040"),
               number("blur", &Shadow::blur, 24), number("offsetX", &Shadow::offsetX, 0),
               number("offsetY", &Shadow::offsetY, 12)},
              &Shadow::extra)

TOVASCO_TABLE(GlassTint, glassTintTable,
              {text("color", &GlassTint::color, "#ffffff"), number("amount", &GlassTint::amount, 0)},
              &GlassTint::extra)

// ---------------------------------------------------------------- animation tables

// A spring's missing values take the spring's own fallbacks.
TOVASCO_TABLE(Easing::SpringAdvanced, springAdvancedTable,
              {number("damping", &Easing::SpringAdvanced::damping, 1),
               number("stiffness", &Easing::SpringAdvanced::stiffness, 6)},
              nullptr)

Kinds easingKind(const Easing& e) { return kindBit(e.type); }

// Only the parameters of the chosen type are read into members; a spring's "points", for instance,
// go to `extra`. Written by hand instead of with the macro, as the alias T is needed inside the
// field list.
const Table<Easing>& easingTable() {
    using T = Easing::Type;
    static const Table<Easing> table(
        {custom<Easing>(
             "type",
             [](Easing& e, const Json& v) {
                 // A type that isn't text counts as "preset", and so does a name other than the
                 // two tested here.
                 const QString type = qstr(v, "preset");
                 e.type = type == QLatin1String("spring")         ? T::Spring
                          : type == QLatin1String("cubic-bezier") ? T::CubicBezier
                                                                  : T::Preset;
             },
             [](Easing& e) { e.type = T::Preset; },
             [](const Easing& e, Json& j) {
                 j["type"] = e.type == T::Spring ? "spring" : e.type == T::CubicBezier ? "cubic-bezier" : "preset";
             }),
         only(kindBit(T::Preset), text("name", &Easing::name, "cubic-out")),
         only(kindBit(T::Spring), number("bounce", &Easing::bounce, 0.6)),
         only(kindBit(T::Spring), optRecord("advanced", &Easing::advanced, springAdvancedTable)),
         only(kindBit(T::CubicBezier),
              custom<Easing>(
                  "points",
                  [](Easing& e, const Json& v) {
                      // The array must have exactly four elements, or the points stay as they
                      // were. Within such an array an element that isn't a number becomes 0, so
                      // [0.1, "x", 0.3, 1] gives 0.1, 0, 0.3 and 1. Layer corners are stricter and
                      // reject the whole array.
                      if (!v.is_array() || v.size() != 4) return;
                      for (size_t i = 0; i < 4; ++i) e.points[i] = v[i].is_number() ? v[i].get<double>() : 0;
                  },
                  nullptr,
                  [](const Easing& e, Json& j) {
                      j["points"] = Json::array({e.points[0], e.points[1], e.points[2], e.points[3]});
                  }))},
        &Easing::extra, easingKind);
    return table;
}

// The names must match those tested when "kind" is read below, or a written value comes back as
// Base. The return after the switch covers a number outside the enum; having no default case lets
// compilers warn about an enumerator that was added but not named.
const char* valueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::Base: return "base";
        case ValueKind::Current: return "current";
        case ValueKind::Offset: return "offset";
        case ValueKind::Absolute: return "absolute";
    }
    return "base";
}

// `value` counts only for offsets and absolute values; it is read whatever the kind.
TOVASCO_TABLE(AnimationValue, animationValueTable,
              {custom<AnimationValue>(
                   "kind",
                   [](AnimationValue& a, const Json& v) {
                       const QString kind = qstr(v, "base");
                       a.kind = kind == QLatin1String("current")    ? ValueKind::Current
                                : kind == QLatin1String("offset")   ? ValueKind::Offset
                                : kind == QLatin1String("absolute") ? ValueKind::Absolute
                                                                    : ValueKind::Base;
                   },
                   [](AnimationValue& a) { a.kind = ValueKind::Base; },
                   [](const AnimationValue& a, Json& j) { j["kind"] = valueKindName(a.kind); }),
               custom<AnimationValue>(
                   "value", [](AnimationValue& a, const Json& v) { a.value = v; }, nullptr,
                   [](const AnimationValue& a, Json& j) {
                       // For the other two kinds the value stays in memory but isn't written:
                       // {"kind": "current", "value": 5} is saved as {"kind": "current"}. A null
                       // value is left out as well, so the key appears only when there is
                       // something to hold.
                       if ((a.kind == ValueKind::Offset || a.kind == ValueKind::Absolute) && !a.value.is_null())
                           j["value"] = a.value;
                   })},
              nullptr)

TOVASCO_TABLE(AnimationRepeat, repeatTable,
              {custom<AnimationRepeat>(
                   "count",
                   [](AnimationRepeat& r, const Json& v) {
                       // The type is tested first because get_ref throws on a value that isn't a
                       // string. "forever" sets the flag and leaves the count alone; other text,
                       // like any value that isn't a number, gives a count of 1.
                       if (v.is_string() && v.get_ref<const std::string&>() == "forever") r.forever = true;
                       else r.count = v.is_number() ? v.get<double>() : 1;
                   },
                   [](AnimationRepeat& r) { r.count = 1; },
                   [](const AnimationRepeat& r, Json& j) {
                       // One key carries both members, and the flag wins: while it is set, the
                       // numeric count isn't written and so isn't there after reading back.
                       if (r.forever) j["count"] = "forever";
                       else j["count"] = r.count;
                   }),
               boolean("yoyo", &AnimationRepeat::yoyo, false)},
              nullptr)

TOVASCO_TABLE(WiggleOptions, wiggleTable,
              {text("target", &WiggleOptions::target, "rotation"), number("speed", &WiggleOptions::speed, 3)},
              nullptr)

TOVASCO_TABLE(AnimationOptions, optionsTable,
              {optRecord("wiggle", &AnimationOptions::wiggle, wiggleTable),
               optText("direction", &AnimationOptions::direction), optText("mask", &AnimationOptions::mask),
               optValue("format", &AnimationOptions::format)},
              &AnimationOptions::extra)

TOVASCO_TABLE(TypingCursor, cursorTable,
              {text("style", &TypingCursor::style, "bar"), boolean("blink", &TypingCursor::blink, true)}, nullptr)

TOVASCO_TABLE(TextSplit, textSplitTable,
              {text("by", &TextSplit::by, "char"), number("staggerMs", &TextSplit::staggerMs, 40),
               text("order", &TextSplit::order, "forward"), optBoolean("mask", &TextSplit::mask),
               optRecord("cursor", &TextSplit::cursor, cursorTable)},
              &TextSplit::extra)

TOVASCO_TABLE(PresetSettings, presetSettingsTable,
              {optNumber("intensity", &PresetSettings::intensity), optText("direction", &PresetSettings::direction),
               optNumber("distance", &PresetSettings::distance), optBoolean("mask", &PresetSettings::mask),
               optText("by", &PresetSettings::by), optNumber("staggerMs", &PresetSettings::staggerMs),
               optText("order", &PresetSettings::order), optRecord("cursor", &PresetSettings::cursor, cursorTable)},
              &PresetSettings::extra)

TOVASCO_TABLE(AnimationBlock, animationBlockTable,
              {text("id", &AnimationBlock::id), text("property", &AnimationBlock::property),
               record("from", &AnimationBlock::from, animationValueTable),
               record("to", &AnimationBlock::to, animationValueTable),
               number("startMs", &AnimationBlock::startMs, 0), number("durationMs", &AnimationBlock::durationMs, 0),
               record("easing", &AnimationBlock::easing, easingTable),
               optRecord("repeat", &AnimationBlock::repeat, repeatTable),
               optRecord("options", &AnimationBlock::options, optionsTable),
               optRecord("textSplit", &AnimationBlock::textSplit, textSplitTable),
               optText("presetGroupId", &AnimationBlock::presetGroupId),
               optText("presetId", &AnimationBlock::presetId),
               optRecord("presetSettings", &AnimationBlock::presetSettings, presetSettingsTable)},
              &AnimationBlock::extra)

TOVASCO_TABLE(PathPoint, pathPointTable,
              {number("x", &PathPoint::x, 0), number("y", &PathPoint::y, 0), number("inX", &PathPoint::inX, 0),
               number("inY", &PathPoint::inY, 0), number("outX", &PathPoint::outX, 0),
               number("outY", &PathPoint::outY, 0)},
              nullptr)

TOVASCO_TABLE(MotionPath, motionPathTable,
              {list("points", &MotionPath::points, pathPointTable),
               boolean("autoOrient", &MotionPath::autoOrient, false)},
              &MotionPath::extra)

TOVASCO_TABLE(Repeater, repeaterTable,
              {text("mode", &Repeater::mode, "grid"), number("count", &Repeater::count, 3),
               number("columns", &Repeater::columns, 3), number("rows", &Repeater::rows, 1),
               number("gapX", &Repeater::gapX, 0), number("gapY", &Repeater::gapY, 0),
               number("radius", &Repeater::radius, 0), boolean("rotateCopies", &Repeater::rotateCopies, false),
               number("rotationStep", &Repeater::rotationStep, 0), number("scaleStep", &Repeater::scaleStep, 1),
               number("opacityStep", &Repeater::opacityStep, 1), number("staggerMs", &Repeater::staggerMs, 0),
               text("staggerFrom", &Repeater::staggerFrom, "start")},
              &Repeater::extra)

// ---------------------------------------------------------------- text and component tables

TOVASCO_TABLE(FontSpec, fontTable,
              {text("family", &FontSpec::family, "Inter"), number("weight", &FontSpec::weight, 400),
               number("size", &FontSpec::size, 36), number("lineHeight", &FontSpec::lineHeight, 1.4),
               number("letterSpacing", &FontSpec::letterSpacing, 0), boolean("italic", &FontSpec::italic, false)},
              &FontSpec::extra)

TOVASCO_TABLE(MarkStyle, markStyleTable,
              {optText("family", &MarkStyle::family), optNumber("weight", &MarkStyle::weight),
               optBoolean("italic", &MarkStyle::italic), optNumber("size", &MarkStyle::size),
               optBoolean("underline", &MarkStyle::underline), optText("color", &MarkStyle::color)},
              &MarkStyle::extra)

TOVASCO_TABLE(TextMark, textMarkTable,
              {number("from", &TextMark::from, 0), number("to", &TextMark::to, 0),
               record("style", &TextMark::style, markStyleTable)},
              &TextMark::extra)

TOVASCO_TABLE(ComponentOverride, overrideTable,
              {optText("text", &ComponentOverride::text), optText("assetId", &ComponentOverride::assetId),
               optText("color", &ComponentOverride::color)},
              nullptr)

TOVASCO_TABLE(ComponentLink, componentLinkTable,
              {text("id", &ComponentLink::id), boolean("main", &ComponentLink::main, false),
               custom<ComponentLink>(
                   "overrides",
                   [](ComponentLink& c, const Json& v) {
                       // Only an object counts as a set of overrides. An empty object gives an
                       // empty list, which is written back as {}, while another type leaves the
                       // member unset and writes no key.
                       if (!v.is_object()) {
                           c.overrides.reset();
                           return;
                       }
                       // A vector of pairs keeps the entries in the order of the object. An entry
                       // whose value isn't an object still gets its place, with none of its
                       // overrides set.
                       std::vector<std::pair<QString, ComponentOverride>> list;
                       for (auto it = v.begin(); it != v.end(); ++it)
                           list.emplace_back(QString::fromStdString(it.key()), overrideTable().read(it.value()));
                       c.overrides = std::move(list);
                   },
                   [](ComponentLink& c) { c.overrides.reset(); },
                   [](const ComponentLink& c, Json& j) {
                       if (!c.overrides) return;
                       Json o = Json::object();
                       // If the list held the same key twice, the later entry would replace the
                       // earlier one in the object.
                       for (const auto& [key, value] : *c.overrides) o[key.toStdString()] = overrideTable().write(value);
                       j["overrides"] = std::move(o);
                   })},
              &ComponentLink::extra)

TOVASCO_TABLE(ComponentEntry, componentEntryTable,
              {text("id", &ComponentEntry::id), text("name", &ComponentEntry::name)}, &ComponentEntry::extra)

TOVASCO_TABLE(GroupMask, maskTable, {boolean("invert", &GroupMask::invert, false)}, nullptr)

// ---------------------------------------------------------------- layer table

Kinds layerKind(const Layer& l) { return kindBit(l.type); }

// Four corner values are taken together or not at all: [8, 8, "x", 0] leaves the corners unset,
// and so does an array of another length. The order of the numbers is kept both ways.
Field<Layer> corners() {
    return custom<Layer>(
        "corners",
        [](Layer& l, const Json& v) {
            // Cleared before the checks, so each early return below leaves the corners unset.
            l.corners.reset();
            if (!v.is_array() || v.size() != 4) return;
            // Collects the numbers apart from the layer, so a bad element in the middle doesn't
            // leave it with half of them.
            std::array<double, 4> c{};
            for (size_t i = 0; i < 4; ++i) {
                if (!v[i].is_number()) return;
                c[i] = v[i].get<double>();
            }
            l.corners = c;
        },
        [](Layer& l) { l.corners.reset(); },
        [](const Layer& l, Json& j) {
            if (l.corners) j["corners"] = Json::array({(*l.corners)[0], (*l.corners)[1], (*l.corners)[2], (*l.corners)[3]});
        });
}

// Fields without a mask belong to every layer type; those wrapped in only() belong to the types
// named. One entry covers reading, the default and writing, so a new layer property needs just its
// line here and its member. Keys of another layer type, such as "text" on a rect, are kept in
// `extra`. An unknown type name becomes a rect and is saved as one.
const Table<Layer>& layerTable() {
    using T = LayerType;
    // The trailing underscore keeps this mask from hiding the text() function, which the field
    // list below calls.
    const Kinds text_ = kindBit(T::Text);
    const Kinds media = kindBits(T::Image, T::Video);
    const Kinds video = kindBit(T::Video);
    const Kinds group = kindBit(T::Group);
    static const Table<Layer> table(
        {text("id", &Layer::id),
         custom<Layer>(
             "type",
             [](Layer& l, const Json& v) { l.type = layerTypeFromName(qstr(v, "rect")).value_or(LayerType::Rect); },
             [](Layer& l) { l.type = LayerType::Rect; },
             [](const Layer& l, Json& j) { j["type"] = layerTypeName(l.type); }),
         text("name", &Layer::name), boolean("visible", &Layer::visible, true),
         boolean("locked", &Layer::locked, false), number("x", &Layer::x, 0), number("y", &Layer::y, 0),
         number("width", &Layer::width, 1), number("height", &Layer::height, 1),
         number("rotation", &Layer::rotation, 0), number("scale", &Layer::scale, 1),
         number("opacity", &Layer::opacity, 1), optBoolean("flipX", &Layer::flipX),
         optBoolean("flipY", &Layer::flipY), optRecord("pivot", &Layer::pivot, pointTable, Point{0.5, 0.5}),
         optRecord("motionPath", &Layer::motionPath, motionPathTable), optNumber("blur", &Layer::blur),
         optNumber("backdropBlur", &Layer::backdropBlur), optRecord("glassTint", &Layer::glassTint, glassTintTable),
         optText("blendMode", &Layer::blendMode), optRecord("repeater", &Layer::repeater, repeaterTable),
         list("animations", &Layer::animations, animationBlockTable), record("fill", &Layer::fill, fillTable),
         record("stroke", &Layer::stroke, strokeTable), record("shadow", &Layer::shadow, shadowTable),
         optList("extraFills", &Layer::extraFills, fillTable),
         optList("extraStrokes", &Layer::extraStrokes, strokeTable),
         optList("extraShadows", &Layer::extraShadows, shadowTable),
         // text
         only(text_, text("text", &Layer::text)), only(text_, record("font", &Layer::font, fontTable)),
         // A text written without an alignment or a width mode reads as left
         // aligned and wrapping, and is written without them again while
         // they still mean that.
         only(text_, custom<Layer>(
                         "align",
                         [](Layer& l, const Json& v) {
                             // The flag remembers that the alignment was assumed and not read. It
                             // is also set for a value of the wrong type, which is then left out
                             // on writing.
                             l.alignUnset = !v.is_string();
                             l.align = v.is_string() ? qstr(v) : QStringLiteral("left");
                         },
                         [](Layer& l) {
                             l.alignUnset = true;
                             l.align = QStringLiteral("left");
                         },
                         [](const Layer& l, Json& j) {
                             // An explicit "left" clears the flag on reading and so is written.
                             // After a missing key, nothing is written until the alignment becomes
                             // something else, such as "center"; if it returns to "left" with the
                             // flag still set, the key is left out again.
                             if (!(l.alignUnset && l.align == QLatin1String("left"))) j["align"] = jstr(l.align);
                         })),
         only(text_, custom<Layer>(
                         "autoWidth",
                         [](Layer& l, const Json& v) {
                             l.autoWidthUnset = !v.is_boolean();
                             // The type test has to come first, since get<bool> throws on a value
                             // that isn't a boolean.
                             l.autoWidth = v.is_boolean() && v.get<bool>();
                         },
                         [](Layer& l) {
                             l.autoWidthUnset = true;
                             l.autoWidth = false;
                         },
                         [](const Layer& l, Json& j) {
                             // Skips the key only when both hold: it wasn't read and the value is
                             // still false. True is written in either case, and a false that stood
                             // in the file stays there.
                             if (!(l.autoWidthUnset && !l.autoWidth)) j["autoWidth"] = l.autoWidth;
                         })),
         only(text_, optList("marks", &Layer::marks, textMarkTable)),
         // polygon, star, path, line, icon
         only(kindBit(T::Polygon), number("sides", &Layer::sides, 6)),
         only(kindBit(T::Star), number("points", &Layer::points, 5)),
         only(kindBit(T::Star), number("innerRatio", &Layer::innerRatio, 0.45)),
         only(kindBit(T::Path), text("shapeId", &Layer::shapeId)), only(kindBit(T::Path), text("path", &Layer::path)),
         only(kindBit(T::Line), text("startHead", &Layer::startHead, "none")),
         only(kindBit(T::Line), text("endHead", &Layer::endHead, "none")),
         only(kindBit(T::Line), optBoolean("dashed", &Layer::dashed)),
         only(kindBit(T::Icon), text("iconName", &Layer::iconName)),
         only(kindBit(T::Icon), number("iconStrokeWidth", &Layer::iconStrokeWidth, 2)),
         only(kindBit(T::Icon), optText("iconStyle", &Layer::iconStyle)),
         // rect, image, video
         only(media, text("assetId", &Layer::assetId)), only(media, text("fit", &Layer::fit, "cover")),
         only(kindBits(T::Rect, T::Image, T::Video), number("cornerRadius", &Layer::cornerRadius, 0)),
         only(kindBits(T::Rect, T::Image, T::Video), corners()),
         only(media, optRecord("crop", &Layer::crop, cropTable)),
         only(kindBit(T::Image), optBoolean("placeholder", &Layer::placeholder)),
         only(media, optRecord("adjustments", &Layer::adjustments, adjustmentsTable)),
         only(video, number("trimStartMs", &Layer::trimStartMs, 0)),
         only(video, optNumber("trimEndMs", &Layer::trimEndMs)), only(video, optBoolean("loop", &Layer::loop)),
         only(video, number("volume", &Layer::volume, 1)), only(video, boolean("muted", &Layer::muted, false)),
         // group
         only(group, layers("children", &Layer::children)), only(group, optBoolean("collapsed", &Layer::collapsed)),
         only(group, optRecord("mask", &Layer::mask, maskTable)),
         only(group, optRecord("component", &Layer::component, componentLinkTable))},
        &Layer::extra, layerKind);
    return table;
}

// ---------------------------------------------------------------- frame and project tables

TOVASCO_TABLE(FrameTransition, transitionTable,
              {text("type", &FrameTransition::type, "none"), optNumber("durationMs", &FrameTransition::durationMs),
               optText("direction", &FrameTransition::direction), optText("color", &FrameTransition::color),
               optRecord("easing", &FrameTransition::easing, easingTable)},
              &FrameTransition::extra)

TOVASCO_TABLE(CameraMove, cameraTable,
              {text("preset", &CameraMove::preset), number("strength", &CameraMove::strength, 0.2),
               number("startMs", &CameraMove::startMs, 0), number("durationMs", &CameraMove::durationMs, 3000),
               record("easing", &CameraMove::easing, easingTable)},
              &CameraMove::extra)

TOVASCO_TABLE(Frame, frameTable,
              {text("id", &Frame::id), text("name", &Frame::name), number("durationMs", &Frame::durationMs, 3000),
               record("background", &Frame::background, fillTable), layers("layers", &Frame::layers),
               record("transitionOut", &Frame::transitionOut, transitionTable),
               optRecord("camera", &Frame::camera, cameraTable)},
              &Frame::extra)

TOVASCO_TABLE(Canvas, canvasTable,
              {number("width", &Canvas::width, 1080), number("height", &Canvas::height, 1080),
               optText("presetId", &Canvas::presetId)},
              &Canvas::extra)

TOVASCO_TABLE(AudioClip, audioClipTable,
              {text("id", &AudioClip::id), text("assetId", &AudioClip::assetId), text("name", &AudioClip::name),
               number("lane", &AudioClip::lane, 0), number("startMs", &AudioClip::startMs, 0),
               number("trimStartMs", &AudioClip::trimStartMs, 0), number("durationMs", &AudioClip::durationMs, 100),
               number("volume", &AudioClip::volume, 1), number("fadeInMs", &AudioClip::fadeInMs, 0),
               number("fadeOutMs", &AudioClip::fadeOutMs, 0), boolean("muted", &AudioClip::muted, false),
               custom<AudioClip>(
                   "beats",
                   [](AudioClip& c, const Json& v) {
                       // An empty array stays an empty list of beats and is written as [], so it
                       // remains distinct from a clip without beats.
                       if (!v.is_array()) {
                           c.beats.reset();
                           return;
                       }
                       // Elements that aren't numbers are skipped, so [0, "x", 500] gives two
                       // beats and 500 moves to position 1. The lists of records above keep a
                       // default entry in such a place instead.
                       std::vector<double> b;
                       for (const Json& t : v)
                           if (t.is_number()) b.push_back(t.get<double>());
                       c.beats = std::move(b);
                   },
                   [](AudioClip& c) { c.beats.reset(); },
                   [](const AudioClip& c, Json& j) {
                       if (!c.beats) return;
                       Json b = Json::array();
                       for (double t : *c.beats) b.push_back(t);
                       j["beats"] = std::move(b);
                   }),
               optNumber("bpm", &AudioClip::bpm)},
              &AudioClip::extra)

TOVASCO_TABLE(Project, projectTable,
              {number("version", &Project::version, 1), text("id", &Project::id),
               text("name", &Project::name, "Untitled project"), record("canvas", &Project::canvas, canvasTable),
               number("fps", &Project::fps, 30), custom<Project>(
                                                     "frames",
                                                     [](Project& p, const Json& v) {
                                                         // Cleared ahead of the type test, so a "frames"
                                                         // value that isn't an array gives a project without
                                                         // frames.
                                                         p.frames.clear();
                                                         if (!v.is_array()) return;
                                                         p.frames.reserve(v.size());
                                                         // Every element becomes a frame, also one that isn't
                                                         // an object, which gets the frame defaults such as a
                                                         // length of 3000 ms.
                                                         for (const Json& f : v) p.frames.push_back(frameFromJson(f));
                                                     },
                                                     [](Project& p) { p.frames.clear(); },
                                                     [](const Project& p, Json& j) {
                                                         Json a = Json::array();
                                                         // Dereferenced without a test, so the project must
                                                         // not hold a null frame.
                                                         for (const FramePtr& f : p.frames) a.push_back(toJson(*f));
                                                         j["frames"] = std::move(a);
                                                     }),
               list("audioClips", &Project::audioClips, audioClipTable),
               optList("components", &Project::components, componentEntryTable)},
              &Project::extra)

#undef TOVASCO_TABLE

}  // namespace

// ---------------------------------------------------------------- enums

const char* fillTypeName(FillType type) {
    // These strings are what stands in saved files. Renaming one makes existing fills of that type
    // read as solid, because the old name is no longer found.
    switch (type) {
        case FillType::Solid: return "solid";
        case FillType::LinearGradient: return "linear-gradient";
        case FillType::RadialGradient: return "radial-gradient";
        case FillType::Image: return "image";
        case FillType::Video: return "video";
    }
    return "solid";
}

// Searches through fillTypeName, so the names are spelled in one place. The list of types is
// written out, however, so a new fill type must be added here as well as to the switch. Matching
// is exact, including case.
std::optional<FillType> fillTypeFromName(const QString& name) {
    for (FillType t : {FillType::Solid, FillType::LinearGradient, FillType::RadialGradient, FillType::Image,
                       FillType::Video})
        if (name == QLatin1String(fillTypeName(t))) return t;
    return std::nullopt;
}

// Gives the names used for "type" in saved layers. layerTypeFromName reads them back through this
// same function, so a changed name applies to both directions at once.
const char* layerTypeName(LayerType type) {
    switch (type) {
        case LayerType::Rect: return "rect";
        case LayerType::Ellipse: return "ellipse";
        case LayerType::Text: return "text";
        case LayerType::Polygon: return "polygon";
        case LayerType::Star: return "star";
        case LayerType::Path: return "path";
        case LayerType::Line: return "line";
        case LayerType::Icon: return "icon";
        case LayerType::Image: return "image";
        case LayerType::Video: return "video";
        case LayerType::Group: return "group";
    }
    return "rect";
}

std::optional<LayerType> layerTypeFromName(const QString& name) {
    // Relies on the enumerators running from 0 without gaps and on Group being the last: a type
    // placed after Group would have a name but never be found, and its layers would be read as
    // rects.
    for (int i = 0; i <= static_cast<int>(LayerType::Group); ++i) {
        auto t = static_cast<LayerType>(i);
        if (name == QLatin1String(layerTypeName(t))) return t;
    }
    // Having no result lets the caller choose what an unknown name means; the layer table turns it
    // into a rect.
    return std::nullopt;
}

// ---------------------------------------------------------------- records

Json toJson(const Point& v) { return pointTable().write(v); }
// The fallback works per coordinate: an object with only "y" takes x from it, and a value that
// isn't an object returns it whole.
Point pointFromJson(const Json& j, Point fallback) { return pointTable().read(j, fallback); }
Json toJson(const GradientStop& v) { return stopTable().write(v); }
GradientStop gradientStopFromJson(const Json& j) { return stopTable().read(j); }
Json toJson(const CropRect& v) { return cropTable().write(v); }
CropRect cropFromJson(const Json& j) { return cropTable().read(j); }
Json toJson(const ImageAdjustments& v) { return adjustmentsTable().write(v); }
ImageAdjustments adjustmentsFromJson(const Json& j) { return adjustmentsTable().read(j); }
Json toJson(const Fill& v) { return fillTable().write(v); }
Fill fillFromJson(const Json& j) { return fillTable().read(j); }
Json toJson(const Stroke& v) { return strokeTable().write(v); }
Stroke strokeFromJson(const Json& j) { return strokeTable().read(j); }
Json toJson(const Shadow& v) { return shadowTable().write(v); }
Shadow shadowFromJson(const Json& j) { return shadowTable().read(j); }
Json toJson(const GlassTint& v) { return glassTintTable().write(v); }
GlassTint glassTintFromJson(const Json& j) { return glassTintTable().read(j); }
Json toJson(const Easing& v) { return easingTable().write(v); }
Easing easingFromJson(const Json& j) { return easingTable().read(j); }
Json toJson(const AnimationValue& v) { return animationValueTable().write(v); }
AnimationValue animationValueFromJson(const Json& j) { return animationValueTable().read(j); }
Json toJson(const AnimationRepeat& v) { return repeatTable().write(v); }
AnimationRepeat repeatFromJson(const Json& j) { return repeatTable().read(j); }
Json toJson(const AnimationOptions& v) { return optionsTable().write(v); }
AnimationOptions optionsFromJson(const Json& j) { return optionsTable().read(j); }
Json toJson(const TypingCursor& v) { return cursorTable().write(v); }
TypingCursor cursorFromJson(const Json& j) { return cursorTable().read(j); }
Json toJson(const TextSplit& v) { return textSplitTable().write(v); }
TextSplit textSplitFromJson(const Json& j) { return textSplitTable().read(j); }
Json toJson(const PresetSettings& v) { return presetSettingsTable().write(v); }
PresetSettings presetSettingsFromJson(const Json& j) { return presetSettingsTable().read(j); }
Json toJson(const AnimationBlock& v) { return animationBlockTable().write(v); }
AnimationBlock animationBlockFromJson(const Json& j) { return animationBlockTable().read(j); }
Json toJson(const PathPoint& v) { return pathPointTable().write(v); }
PathPoint pathPointFromJson(const Json& j) { return pathPointTable().read(j); }
Json toJson(const MotionPath& v) { return motionPathTable().write(v); }
MotionPath motionPathFromJson(const Json& j) { return motionPathTable().read(j); }
Json toJson(const Repeater& v) { return repeaterTable().write(v); }
Repeater repeaterFromJson(const Json& j) { return repeaterTable().read(j); }
Json toJson(const FontSpec& v) { return fontTable().write(v); }
FontSpec fontSpecFromJson(const Json& j) { return fontTable().read(j); }
Json toJson(const MarkStyle& v) { return markStyleTable().write(v); }
MarkStyle markStyleFromJson(const Json& j) { return markStyleTable().read(j); }
Json toJson(const TextMark& v) { return textMarkTable().write(v); }
TextMark textMarkFromJson(const Json& j) { return textMarkTable().read(j); }
// Overrides are read as part of a component link, by that table's "overrides" field.
Json toJson(const ComponentOverride& v) { return overrideTable().write(v); }
Json toJson(const ComponentLink& v) { return componentLinkTable().write(v); }
ComponentLink componentLinkFromJson(const Json& j) { return componentLinkTable().read(j); }
Json toJson(const ComponentEntry& v) { return componentEntryTable().write(v); }
ComponentEntry componentEntryFromJson(const Json& j) { return componentEntryTable().read(j); }
// Reaches a whole tree: a group's "children" field calls this function again for each layer inside
// it.
Json toJson(const Layer& v) { return layerTable().write(v); }
// The record is filled as a plain value and then moved into a shared pointer to const, so that it
// can be shared between documents afterwards. The pointer isn't null, even when the input isn't an
// object; that gives a rect with default values.
LayerPtr layerFromJson(const Json& j) { return std::make_shared<const Layer>(layerTable().read(j)); }
Json toJson(const FrameTransition& v) { return transitionTable().write(v); }
FrameTransition transitionFromJson(const Json& j) { return transitionTable().read(j); }
Json toJson(const CameraMove& v) { return cameraTable().write(v); }
CameraMove cameraFromJson(const Json& j) { return cameraTable().read(j); }
Json toJson(const Frame& v) { return frameTable().write(v); }
// The frame's layers are built on the way, so the pointer returned holds a complete frame.
FramePtr frameFromJson(const Json& j) { return std::make_shared<const Frame>(frameTable().read(j)); }
Json toJson(const Canvas& v) { return canvasTable().write(v); }
Canvas canvasFromJson(const Json& j) { return canvasTable().read(j); }
Json toJson(const AudioClip& v) { return audioClipTable().write(v); }
AudioClip audioClipFromJson(const Json& j) { return audioClipTable().read(j); }
// Produces a JSON value, not text; jsonText turns it into the characters to store.
Json toJson(const Project& v) { return projectTable().write(v); }
// Whatever the value's shape, a project comes back: a bare number gives version 1, the name
// "Untitled project", 30 fps and no frames. The version is kept as read and selects nothing here.
// Components aren't synchronised at this point; a ProjectStore created or reset with the result
// does that in its first apply.
ProjectPtr projectFromJson(const Json& j) { return std::make_shared<const Project>(projectTable().read(j)); }

}  // namespace tovasco::model
