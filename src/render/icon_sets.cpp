/*
 * Loads two bundled icon sets from Qt resources on pool threads, searches them, and turns single
 * icons into SVG text and pictures. Each load goes through startLoad, which reads a set once,
 * stores it in the shared IconState and then queues the listeners on the application's thread; the
 * get functions return null until then. iconImage called too early starts the load and returns a
 * null picture, so its caller has to ask again after the notice. Pictures are cached under the
 * state's mutex but decoded outside it. Listeners have a mutex of their own and run with no lock
 * held.
 */
#include "render/icon_sets.h"

#include "base/numbers.h"
#include "document/colors.h"

#include <QCache>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

// Q_INIT_RESOURCE must not be used inside a namespace, so this wrapper stands before the namespace
// opens.
static void initIconResources() { Q_INIT_RESOURCE(tovasco_icons); }

namespace tovasco::engine {

namespace {

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

// Several loads may read resources at the same moment on different pool threads; call_once makes
// the later ones wait until the registration is complete.
void ensureResources() {
    static std::once_flag once;
    std::call_once(once, [] { initIconResources(); });
}

// A file that cannot be opened gives the same empty bytes as an empty file, and the readers treat
// both as a set without icons.
QByteArray readResource(const QString& path) {
    ensureResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// ---------------------------------------------------------------- state

struct IconState {
    // Guards the fields down to `sharpPictures`. A load future is present from the moment its load
    // starts; the matching pointer is filled once the reading is done.
    std::mutex mutex;
    std::optional<QFuture<OutlineIconSetPtr>> outlineLoad;
    std::optional<QFuture<FilledIconSetPtr>> filledLoad;
    std::optional<QFuture<OutlineIconCategoriesPtr>> categoriesLoad;
    OutlineIconSetPtr outline;
    FilledIconSetPtr filled;
    OutlineIconCategoriesPtr categories;
    QHash<QString, QImage> pictures;  // a null image: the markup did not decode
    // Past 128 MiB of summed costs, QCache drops the pictures that were used least recently.
    QCache<QString, QImage> sharpPictures{128 * 1024 * 1024};  // cost: bytes

    // Separate from `mutex`, so registering a listener does not wait for work on the sets or
    // pictures.
    std::mutex listenersMutex;
    std::map<std::uint64_t, std::function<void()>> listeners;
    // Ids count upwards and are not reused, so a late call to an unsubscribe function cannot
    // remove somebody else's listener.
    std::uint64_t nextListener = 1;
};

// Never destroyed: a load may still be running on a pool thread while the
// program exits.
IconState& state() {
    static IconState* const s = new IconState;
    return *s;
}

// Calls the listeners on the application's thread, each only while it is
// still registered.
void notifyListeners() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no thread to deliver to, and the notice is dropped.
    if (!app) return;
    // Queued delivery returns at once, so the pool thread does not wait for the listeners.
    QMetaObject::invokeMethod(
        app,
        [] {
            IconState& s = state();
            // The ids are copied first and each is looked up again just before its call. A
            // listener may therefore add or remove listeners without deadlock or a broken
            // iteration; one removed earlier in the round is skipped, and one added during it
            // waits for the next notice.
            std::vector<std::uint64_t> ids;
            {
                std::lock_guard lock(s.listenersMutex);
                for (const auto& [id, fn] : s.listeners) ids.push_back(id);
            }
            for (const std::uint64_t id : ids) {
                std::function<void()> fn;
                {
                    std::lock_guard lock(s.listenersMutex);
                    const auto it = s.listeners.find(id);
                    if (it == s.listeners.end()) continue;
                    // The copy keeps the function alive even when it unregisters itself while
                    // running.
                    fn = it->second;
                }
                if (fn) fn();
            }
        },
        Qt::QueuedConnection);
}

// The first call fills the slot and later calls return the same future, finished or not, so a set
// is read once until resetIconSetsForTests empties the slot. The member pointers let one template
// serve all three kinds of data.
template <class Ptr, class Read>
QFuture<Ptr> startLoad(std::optional<QFuture<Ptr>> IconState::*slot, Ptr IconState::*loaded, Read read) {
    IconState& s = state();
    // Held until the slot is set. The task takes the same mutex to store its data, so even a very
    // quick read cannot publish before that.
    std::lock_guard lock(s.mutex);
    if (!(s.*slot)) {
        s.*slot = QtConcurrent::run([loaded, read]() -> Ptr {
            Ptr data = read();
            {
                IconState& st = state();
                std::lock_guard inner(st.mutex);
                // Stored before the listeners are told and before the future finishes, so both a
                // listener and a caller that waited on the future find the set through the get
                // functions.
                st.*loaded = data;
            }
            notifyListeners();
            return data;
        });
    }
    return *(s.*slot);
}

// ---------------------------------------------------------------- reading the sets

// Lucide's own rule from file names to component names: the first letter and
// every letter or digit after a run of "-", "_" or white space in upper case,
// the separators dropped ("arrow-up-right" -> "ArrowUpRight").
QString lucidePascalName(const QString& kebab) {
    QString out;
    out.reserve(kebab.size());
    bool upper = true;
    for (const QChar c : kebab) {
        if (c == u'-' || c == u'_' || c.isSpace()) {
            upper = true;
            continue;
        }
        // A digit uses up the upper-case flag as well, so "a-1b" becomes "A1b", not "A1B".
        out.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return out;
}

// Attribute values may be JSON numbers or booleans as well as text. Strings are taken out directly
// because dump() would keep their quotes.
QString jsonText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number()) return base::formatNumberQ(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(value.dump());
}

// Expects an object that maps each kebab name to a list of [element name, {attributes}] pairs and
// skips entries of another shape. Failure gives an empty set, not null, so the set still counts as
// loaded and iconImage does not ask for it again.
OutlineIconSetPtr readOutlineIcons() {
    auto set = std::make_shared<OutlineIconSet>();
    const QByteArray bytes = readResource(QStringLiteral(":/icons/lucide/icon-nodes.json"));
    if (bytes.isEmpty()) return set;
    // The last argument turns exceptions off: broken text yields a discarded value, which the
    // object test below rejects. The ordered type keeps icons and attributes in file order.
    const auto json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                                    false);
    if (!json.is_object()) return set;
    for (const auto& [kebab, nodes] : json.items()) {
        if (!nodes.is_array()) continue;
        std::vector<IconSvgElement> elements;
        for (const auto& node : nodes) {
            if (!node.is_array() || node.size() < 1 || !node[0].is_string()) continue;
            IconSvgElement element;
            element.name = QString::fromStdString(node[0].get<std::string>());
            if (node.size() > 1 && node[1].is_object()) {
                for (const auto& [attr, value] : node[1].items())
                    element.attributes.emplace_back(QString::fromStdString(attr), jsonText(value));
            }
            elements.push_back(std::move(element));
        }
        const QString name = lucidePascalName(QString::fromStdString(kebab));
        // Different file names can give one component name: "a-b" and "a_b" both become "AB". The
        // first is kept, so `names` has no duplicates.
        if (set->icons.contains(name)) continue;
        set->names.push_back(name);
        set->icons.insert(name, std::move(elements));
    }
    return set;
}

// No published package carries Lucide's category data: the data loads as no
// categories, so category filters of the outline set match nothing.
OutlineIconCategoriesPtr readOutlineIconCategories() { return std::make_shared<OutlineIconCategories>(); }

// The string literals of a JavaScript list text, unescaped.
QStringList jsStrings(QStringView text) {
    // A backslash takes the next character with it, so an escaped quote does not end the literal.
    static const QRegularExpression re(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        QString s = it.next().captured(1);
        QString plain;
        plain.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == u'\\' && i + 1 < s.size()) {
                ++i;
                // \n becomes a line break; any other escaped character stands for itself, as in \"
                // and \\.
                plain.append(s[i] == u'n' ? QChar(u'\n') : s[i]);
            } else {
                plain.append(s[i]);
            }
        }
        out.push_back(plain);
    }
    return out;
}

// The Phosphor catalogue is a JavaScript module: enums written as
// `((i) => (i.KEY = "value", ...))(e || {})`, then `const n = [{ name, pascal_name,
// categories: [e.KEY, ...], tags: [...] , ... }, ...]` and an export list that
// names the category enum `IconCategory`.
FilledIconSetPtr readFilledIcons() {
    // Joins two resources: the catalogue gives names, categories and tags, the table gives the
    // drawings, and an icon needs both to be kept. If either resource or the category enum is not
    // found, the empty set is returned.
    auto set = std::make_shared<FilledIconSet>();
    const QString module = QString::fromUtf8(readResource(QStringLiteral(":/icons/phosphor/catalog.mjs")));
    const QByteArray table = readResource(QStringLiteral(":/icons/phosphor/fill.tsv"));
    if (module.isEmpty() || table.isEmpty()) return set;

    QHash<QString, QString> markup;  // kebab name -> inner markup
    for (const QByteArray& line : table.split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        // Skips lines without a tab or with an empty name, including the empty piece after a final
        // line break.
        if (tab <= 0) continue;
        markup.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }

    // Enums: variable -> key -> value, and each enum's values in order.
    static const QRegularExpression enumRe(
        QStringLiteral(R"re(\(\((\w+)\)\s*=>\s*\((.*?)\)\)\((\w+)\s*\|\|\s*\{\}\))re"));
    std::map<QString, std::vector<std::pair<QString, QString>>> enums;
    for (auto it = enumRe.globalMatch(module); it.hasNext();) {
        const auto m = it.next();
        // Built anew for each enum because its parameter name is part of the pattern. From ((i) =>
        // (i.ARROWS = "arrows"))(e || {}) it collects ARROWS -> arrows under "e".
        const QRegularExpression memberRe(QRegularExpression::escape(m.captured(1)) +
                                          QStringLiteral(R"re(\.(\w+)\s*=\s*"((?:[^"\\]|\\.)*)")re"));
        auto& members = enums[m.captured(3)];
        for (auto mi = memberRe.globalMatch(m.captured(2)); mi.hasNext();) {
            const auto mm = mi.next();
            members.emplace_back(mm.captured(1), mm.captured(2));
        }
    }
    static const QRegularExpression exportRe(QStringLiteral(R"re((\w+)\s+as\s+IconCategory\b)re"));
    const auto exportMatch = exportRe.match(module);
    // The count test must come first: operator[] on the next line would add an empty enum for an
    // unknown name.
    if (!exportMatch.hasMatch() || !enums.count(exportMatch.captured(1))) return set;
    const auto& categoryEnum = enums[exportMatch.captured(1)];
    // The position in this list is the number that icons store for their category, so the order
    // must stay fixed once icons have been read.
    for (const auto& [key, value] : categoryEnum) set->categories.push_back(value);

    // The list of icons: objects at depth one of the first array after "const".
    const qsizetype listStart = module.indexOf(QRegularExpression(QStringLiteral(R"re(const\s+\w+\s*=\s*\[)re")));
    if (listStart < 0) return set;
    // The character demanded before "name:" keeps the pattern from matching the tail of
    // "pascal_name:".
    static const QRegularExpression nameRe(QStringLiteral(R"re((?:^|[\s,{])name:\s*"([^"]*)")re"));
    static const QRegularExpression pascalRe(QStringLiteral(R"re(pascal_name:\s*"([^"]*)")re"));
    static const QRegularExpression categoriesRe(QStringLiteral(R"re(\bcategories:\s*\[([^\]]*)\])re"));
    // Quoted text is matched as a unit, so a "]" inside a tag does not end the list.
    static const QRegularExpression tagsRe(QStringLiteral(R"re(\btags:\s*\[((?:[^\]"]|"(?:[^"\\]|\\.)*")*)\])re"));
    // Matches either an enum reference such as e.ARROWS (groups 1 and 2) or a plain string (group
    // 3).
    static const QRegularExpression refRe(QStringLiteral(R"re((\w+)\.(\w+)|"((?:[^"\\]|\\.)*)")re"));

    const qsizetype open = module.indexOf(u'[', listStart);
    // Counts brackets instead of matching whole objects by pattern, since the objects hold nested
    // lists. Depth 1 is the list itself and depth 2 an icon's object.
    int depth = 0;
    bool inString = false;
    qsizetype objectStart = -1;
    for (qsizetype i = open; i < module.size(); ++i) {
        const QChar c = module[i];
        // Brackets inside strings must not change the depth. A backslash skips the next character,
        // so \" does not end the string.
        if (inString) {
            if (c == u'\\') ++i;
            else if (c == u'"') inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            ++depth;
            if (c == u'{' && depth == 2) objectStart = i;
        } else if (c == u']' || c == u'}') {
            // Tested before the depth goes down, so 2 still means the icon's own closing brace and
            // not that of something nested in it.
            if (c == u'}' && depth == 2 && objectStart >= 0) {
                const QStringView object = QStringView(module).mid(objectStart, i - objectStart + 1);
                const auto name = nameRe.match(object);
                const auto pascal = pascalRe.match(object);
                if (name.hasMatch() && pascal.hasMatch()) {
                    const auto found = markup.constFind(name.captured(1));
                    const QString pascalName = pascal.captured(1);
                    // The table is keyed by kebab name, the set by Pascal name. An icon without a
                    // drawing is left out, and a repeated Pascal name keeps its first entry.
                    if (found != markup.constEnd() && !set->icons.contains(pascalName)) {
                        FilledIcon icon;
                        icon.markup = *found;
                        if (const auto cm = categoriesRe.match(object); cm.hasMatch()) {
                            for (auto ri = refRe.globalMatch(cm.capturedView(1)); ri.hasNext();) {
                                const auto r = ri.next();
                                QString value;
                                // A plain string is the category value itself; a reference is
                                // resolved through its enum, so e.ARROWS becomes "arrows" when
                                // that is the member's value.
                                if (r.hasCaptured(3)) {
                                    value = r.captured(3);
                                } else if (const auto e = enums.find(r.captured(1)); e != enums.end()) {
                                    for (const auto& [key, v] : e->second)
                                        if (key == r.captured(2)) value = v;
                                }
                                // A value outside the category enum has index -1 and is dropped;
                                // the search keeps an icon from listing a category twice.
                                const qsizetype index = set->categories.indexOf(value);
                                if (index >= 0 && std::find(icon.categories.begin(), icon.categories.end(),
                                                            int(index)) == icon.categories.end())
                                    icon.categories.push_back(int(index));
                            }
                        }
                        if (const auto tm = tagsRe.match(object); tm.hasMatch()) icon.tags = jsStrings(tm.capturedView(1));
                        set->names.push_back(pascalName);
                        set->icons.insert(pascalName, std::move(icon));
                    }
                }
                objectStart = -1;
            }
            // Depth 0 is the end of the icon list. Stopping here keeps later objects in the module
            // from being read as icons.
            if (--depth == 0) break;
        }
    }
    return set;
}

// ---------------------------------------------------------------- SVG text

QString escapeAttribute(const QString& value) {
    QString out;
    out.reserve(value.size());
    // Enough for values between double quotes: a bare & or < is not allowed there in XML, and a
    // quote would end the value.
    for (const QChar c : value) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'"') out += QStringLiteral("&quot;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else out += c;
    }
    return out;
}

// Shapes lie on a grid of 24 units shown at 96 pixels, so a stroke width of 2 covers 8 pixels.
// `extra` is inserted as it is and has to start with a space and be valid attribute text.
QString outlineSvg(const std::vector<IconSvgElement>& elements, const QString& color, const QString& width,
                   const QString& extra = {}) {
    QString out = QStringLiteral("<svg xmlns=\"") + kSvgNamespace +
                  QStringLiteral("\" width=\"96\" height=\"96\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"") +
                  escapeAttribute(color) + QStringLiteral("\" stroke-width=\"") + escapeAttribute(width) +
                  QStringLiteral("\" stroke-linecap=\"round\" stroke-linejoin=\"round\"") + extra + u'>';
    for (const IconSvgElement& element : elements) {
        out += u'<' + element.name;
        for (const auto& [attr, value] : element.attributes) {
            // "key" is list bookkeeping in the icon data and not an SVG attribute.
            if (attr == u"key") continue;
            out += u' ' + attr + QStringLiteral("=\"") + escapeAttribute(value) + u'"';
        }
        out += QStringLiteral("/>");
    }
    out += QStringLiteral("</svg>");
    return out;
}

// `inner` is finished markup and goes in unescaped; only the colour is escaped. The grid here has
// 256 units instead of 24.
QString filledSvg(const QString& inner, const QString& color, const QString& extra = {}) {
    return QStringLiteral("<svg xmlns=\"") + kSvgNamespace +
           QStringLiteral("\" width=\"96\" height=\"96\" viewBox=\"0 0 256 256\" fill=\"") + escapeAttribute(color) +
           u'"' + extra + u'>' + inner + QStringLiteral("</svg>");
}

// The same drawing in the colour forms the SVG renderer reads: "#rrggbb"
// with the alpha as a stroke or fill opacity.
std::optional<QString> decodableSvg(const QString& name, const QString& color, double strokeWidth, bool fill) {
    const model::Rgba c = model::parseColor(color);
    // The colour is written as opaque and the real alpha goes into the opacity attribute: red at
    // alpha 0.5 becomes opaque red with stroke-opacity="0.5". An opaque colour gets no such
    // attribute.
    const QString hex = model::formatHex({c.r, c.g, c.b, 1});
    const double alpha = base::clampNumber(c.a, 0, 1);
    const QString opacity = alpha < 1 ? base::formatNumberQ(alpha) : QString();
    if (fill) {
        const FilledIconSetPtr set = getFilledIcons();
        // The default iterator merely gives `it` a value when no set is loaded. The next line
        // tests `set` first, so that iterator is not compared.
        const auto it = set ? set->icons.constFind(name) : QHash<QString, FilledIcon>::const_iterator();
        if (!set || it == set->icons.constEnd()) return std::nullopt;
        return filledSvg(it->markup, hex,
                         opacity.isEmpty() ? QString() : QStringLiteral(" fill-opacity=\"") + opacity + u'"');
    }
    const OutlineIconSetPtr set = getOutlineIcons();
    const auto it = set ? set->icons.constFind(name) : QHash<QString, std::vector<IconSvgElement>>::const_iterator();
    if (!set || it == set->icons.constEnd()) return std::nullopt;
    return outlineSvg(*it, hex, base::formatNumberQ(strokeWidth),
                      opacity.isEmpty() ? QString() : QStringLiteral(" stroke-opacity=\"") + opacity + u'"');
}

// With `side` 0 the picture takes the SVG's own size, 96 x 96 for the texts built here; otherwise
// it is fitted into a square of that side. Markup that does not parse gives a null image.
QImage decodeSvg(const QString& svg, int side = 0) {
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) return {};
    QSize size = renderer.defaultSize();
    if (size.width() <= 0 || size.height() <= 0) return {};
    if (side > 0) size = size.scaled(side, side, Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the icon does not cover all of them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // The painter has to release the image before it is returned.
    painter.end();
    return image;
}

bool isFill(const QString& style) { return style == u"fill"; }

// "fill|" + name + "|" + colour for filled icons, name + "|" + colour + "|" +
// stroke width for outline icons.
QString pictureKey(const QString& name, const QString& color, double strokeWidth, bool fill) {
    return fill ? QStringLiteral("fill|") + name + u'|' + color
                : name + u'|' + color + u'|' + base::formatNumberQ(strokeWidth);
}

}  // namespace

// ---------------------------------------------------------------- loading

std::function<void()> onIconSetsLoaded(std::function<void()> listener) {
    // The listener hears of notices delivered from now on. A set loaded earlier does not call it
    // again, so the caller should check the get functions too.
    IconState& s = state();
    std::lock_guard lock(s.listenersMutex);
    const std::uint64_t id = s.nextListener++;
    s.listeners.emplace(id, std::move(listener));
    // Holds just the id, so it may be called twice, from within a listener or from another thread;
    // an id that is gone is ignored.
    return [id] {
        IconState& st = state();
        std::lock_guard inner(st.listenersMutex);
        st.listeners.erase(id);
    };
}

size_t iconSetsListenerCount() {
    IconState& s = state();
    std::lock_guard lock(s.listenersMutex);
    return s.listeners.size();
}

QFuture<OutlineIconSetPtr> loadOutlineIcons() {
    return startLoad(&IconState::outlineLoad, &IconState::outline, &readOutlineIcons);
}

QFuture<FilledIconSetPtr> loadFilledIcons() {
    return startLoad(&IconState::filledLoad, &IconState::filled, &readFilledIcons);
}

QFuture<OutlineIconCategoriesPtr> loadOutlineIconCategories() {
    return startLoad(&IconState::categoriesLoad, &IconState::categories, &readOutlineIconCategories);
}

// Null until the load has finished. The shared pointer keeps the set alive for the caller even
// after resetIconSetsForTests.
OutlineIconSetPtr getOutlineIcons() {
    std::lock_guard lock(state().mutex);
    return state().outline;
}

FilledIconSetPtr getFilledIcons() {
    std::lock_guard lock(state().mutex);
    return state().filled;
}

OutlineIconCategoriesPtr getOutlineIconCategories() {
    std::lock_guard lock(state().mutex);
    return state().categories;
}

// The QFuture<void> drops the result but follows the same load, so waiting on it waits for the
// set. Any style other than "fill" means the outline set.
QFuture<void> loadIconSet(const QString& style) {
    if (isFill(style)) return QFuture<void>(loadFilledIcons());
    return QFuture<void>(loadOutlineIcons());
}

// ---------------------------------------------------------------- pictures

std::optional<QString> iconSvgMarkup(const QString& name, const QString& color, double strokeWidth,
                                     const QString& style) {
    // Unlike decodableSvg, this writes the colour text as given. It starts no load: a set not yet
    // loaded and an unknown name both give an absent result.
    if (isFill(style)) {
        const FilledIconSetPtr set = getFilledIcons();
        if (!set) return std::nullopt;
        const auto it = set->icons.constFind(name);
        if (it == set->icons.constEnd()) return std::nullopt;
        return filledSvg(it->markup, color);
    }
    const OutlineIconSetPtr set = getOutlineIcons();
    if (!set) return std::nullopt;
    const auto it = set->icons.constFind(name);
    if (it == set->icons.constEnd()) return std::nullopt;
    return outlineSvg(*it, color, base::formatNumberQ(strokeWidth));
}

// A null picture can mean that the set is still loading, the name is unknown or the markup did not
// decode. In the first case this call also starts the load, and asking again after the listeners'
// notice succeeds.
QImage iconImage(const QString& name, const QString& color, double strokeWidth, const QString& style) {
    const bool fill = isFill(style);
    if (fill ? !getFilledIcons() : !getOutlineIcons()) {
        // The future can be dropped: the slot in IconState keeps its own copy, and the listeners
        // report the end.
        loadIconSet(style);
        return {};
    }
    const QString key = pictureKey(name, color, strokeWidth, fill);
    IconState& s = state();
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.pictures.constFind(key);
        // A stored null picture is returned too, so markup that failed once is not parsed again.
        if (it != s.pictures.constEnd()) return *it;
    }
    const std::optional<QString> svg = decodableSvg(name, color, strokeWidth, fill);
    if (!svg) return {};
    // Decoded outside the lock; when two threads decode the same key at once
    // the first stored picture wins and both return it.
    QImage image = decodeSvg(*svg);
    std::lock_guard lock(s.mutex);
    const auto it = s.pictures.constFind(key);
    if (it != s.pictures.constEnd()) return *it;
    s.pictures.insert(key, image);
    return image;
}

// Larger pictures are rendered in doubling steps, so nearby sizes share one rendering: 100 pixels
// use 192, 500 use 768, and anything above 1536 uses 2048. Requests within the basic picture's
// size return that picture. If the sharper rendering fails, the basic picture is the fallback.
QImage iconImageAtSize(const QString& name, const QString& color, double strokeWidth, const QString& style,
                       int pixels) {
    QImage base = iconImage(name, color, strokeWidth, style);
    if (base.isNull() || pixels <= std::max(base.width(), base.height())) return base;
    int side = 192;
    while (side < pixels && side < 1536) side *= 2;
    if (side < pixels) side = 2048;
    const bool fill = isFill(style);
    const QString key = pictureKey(name, color, strokeWidth, fill) + u'@' + QString::number(side);
    IconState& s = state();
    {
        std::lock_guard lock(s.mutex);
        // The cache owns the object and may delete it at the next insertion, so it is copied while
        // the lock is held. The lookup also marks it as recently used.
        if (const QImage* found = s.sharpPictures.object(key)) return *found;
    }
    const std::optional<QString> svg = decodableSvg(name, color, strokeWidth, fill);
    if (!svg) return base;
    QImage image = decodeSvg(*svg, side);
    if (image.isNull()) return base;
    std::lock_guard lock(s.mutex);
    // QCache takes ownership of the pointer and may delete it even during this call, hence the
    // separate QImage; it shares its pixels with the one returned. A 2048 x 2048 picture costs 16
    // MiB, so eight of them fill the cache.
    s.sharpPictures.insert(key, new QImage(image), static_cast<qsizetype>(image.sizeInBytes()));
    return image;
}

// Fills the picture cache by calling iconImage for each request and ignoring the results. With the
// needed sets loaded, the decoding is done on the calling thread before the return; otherwise a
// pool task waits for the sets first. The returned future finishes after the last icon.
QFuture<void> preloadIcons(const std::vector<IconRequest>& icons) {
    bool needOutline = false;
    bool needFill = false;
    for (const IconRequest& icon : icons) (isFill(icon.style) ? needFill : needOutline) = true;
    const bool ready = (!needOutline || getOutlineIcons()) && (!needFill || getFilledIcons());
    // Copies the requests, as the task may outlive the caller's vector.
    auto decodeAll = [icons] {
        for (const IconRequest& icon : icons) iconImage(icon.name, icon.color, icon.strokeWidth, icon.style);
    };
    if (ready) {
        decodeAll();
        return QtFuture::makeReadyFuture();
    }
    // A default-constructed QFuture counts as finished, so waiting for a set that is not needed
    // returns at once.
    QFuture<OutlineIconSetPtr> outline;
    QFuture<FilledIconSetPtr> filled;
    if (needOutline) outline = loadOutlineIcons();
    if (needFill) filled = loadFilledIcons();
    // Waits on a pool thread to keep the caller free. startLoad's task stores its set before its
    // future finishes, so iconImage finds the sets loaded in decodeAll.
    return QtConcurrent::run([outline, filled, decodeAll]() mutable {
        outline.waitForFinished();
        filled.waitForFinished();
        decodeAll();
    });
}

// ---------------------------------------------------------------- names and search

QString iconDisplayName(const QString& name) {
    QString spaced;
    spaced.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (i > 0) {
            const QChar prev = name[i - 1];
            const bool capital = c.isUpper();
            // A space goes before a capital or digit after a small letter, and before a capital
            // after a digit: "ArrowUpRight" becomes "Arrow up right". Neighbouring capitals stay
            // together, so "AArrowDown" becomes "Aarrow down".
            if ((prev.isLower() && (capital || c.isDigit())) || (prev.isDigit() && capital)) spaced += u' ';
        }
        spaced += c;
    }
    if (spaced.isEmpty()) return spaced;
    return spaced.left(1) + spaced.mid(1).toLower();
}

namespace {

// A query of nothing but white space gives no words, which the searches treat like no query.
QStringList queryWords(const QString& query) {
    return query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Words may appear in any order and inside longer words: "arr" matches "arrow". An empty list
// matches every text.
bool holdsEvery(const QString& text, const QStringList& words) {
    return std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w); });
}

// Keeps the order of the popular list and leaves out names the loaded set does not hold.
template <class Has>
QStringList presentPopular(const QStringList& popular, Has has) {
    QStringList out;
    for (const QString& name : popular)
        if (has(name)) out.push_back(name);
    return out;
}

}  // namespace

QStringList searchOutlineIcons(const OutlineIconSet& set, const QString& query, int limit,
                               const std::optional<QString>& category) {
    // Without words and category the result is the popular list, to which `limit` does not apply.
    // Otherwise icons come in the order of the set, up to `limit`.
    const QStringList words = queryWords(query);
    if (words.isEmpty() && !category)
        return presentPopular(popularOutlineIcons(), [&](const QString& n) { return set.icons.contains(n); });
    const OutlineIconCategoriesPtr data = category ? getOutlineIconCategories() : nullptr;
    QStringList out;
    for (const QString& name : set.names) {
        if (int(out.size()) >= limit) break;
        if (data) {
            const auto it = data->icons.constFind(name);
            if (it == data->icons.constEnd() || !it->contains(*category)) continue;
        }
        // Compares with the displayed name in lower case, so "arrow up" finds ArrowUpRight while
        // "arrowup" does not, because the displayed name has a space there.
        if (!words.isEmpty() && !holdsEvery(iconDisplayName(name).toLower(), words)) continue;
        out.push_back(name);
    }
    return out;
}

QStringList searchFilledIcons(const FilledIconSet& set, const QString& query, int limit,
                              const std::optional<QString>& category) {
    const QStringList words = queryWords(query);
    if (words.isEmpty() && !category)
        return presentPopular(popularFilledIcons(), [&](const QString& n) { return set.icons.contains(n); });
    // The category is turned into its index once, since icons store indices. An unknown category
    // ends the search with no results.
    const int categoryIndex = category ? int(set.categories.indexOf(*category)) : -1;
    if (category && categoryIndex < 0) return {};
    QStringList out;
    for (const QString& name : set.names) {
        if (int(out.size()) >= limit) break;
        const auto found = set.icons.constFind(name);
        if (found == set.icons.constEnd()) continue;
        const FilledIcon& icon = *found;
        if (category && std::find(icon.categories.begin(), icon.categories.end(), categoryIndex) == icon.categories.end())
            continue;
        // Tags are compared in lower case too, so that every word of the
        // (lower-cased) query can match them.
        if (!words.isEmpty() &&
            !holdsEvery((iconDisplayName(name) + u' ' + icon.tags.join(u' ')).toLower(), words))
            continue;
        out.push_back(name);
    }
    return out;
}

// Starts no load: before the set or category data is there, the list is empty.
std::vector<IconCategory> iconCategories(const QString& style) {
    std::vector<IconCategory> out;
    if (isFill(style)) {
        if (const FilledIconSetPtr set = getFilledIcons()) {
            // The first text is the value that searchFilledIcons expects as its category, the
            // second the same text with a capital, as in "arrows" and "Arrows".
            for (const QString& c : set->categories) out.push_back({c, c.left(1).toUpper() + c.mid(1)});
        }
        return out;
    }
    if (const OutlineIconCategoriesPtr data = getOutlineIconCategories()) out = data->categories;
    return out;
}

const QStringList& popularOutlineIcons() {
    static const QStringList names = {
        "Heart",         "Star",     "Sparkles", "Zap",      "Check",    "CircleCheck",   "ArrowRight", "ArrowUpRight",
        "Play",          "Music",    "Camera",   "Sun",      "Moon",     "Flame",         "Rocket",     "Gift",
        "ShoppingCart",  "Tag",      "ThumbsUp", "Smile",    "MessageCircle", "Bell",     "Mail",       "Phone",
        "MapPin",        "Calendar", "Clock",    "Trophy",   "Crown",    "Coffee",        "Leaf",       "Globe"};
    return names;
}

const QStringList& popularFilledIcons() {
    // These are the set's own Pascal names, which differ from the outline list in places:
    // "Lightning" here, "Zap" there.
    static const QStringList names = {
        "Heart",        "Star",     "Sparkle",  "Lightning", "Check",    "CheckCircle", "ArrowRight", "ArrowUpRight",
        "Play",         "MusicNote", "Camera",  "Sun",       "Moon",     "Fire",        "Rocket",     "Gift",
        "ShoppingCart", "Tag",      "ThumbsUp", "Smiley",    "ChatCircle", "Bell",      "Envelope",   "Phone",
        "MapPin",       "Calendar", "Clock",    "Trophy",    "Crown",    "Coffee",      "Leaf",       "Globe"};
    return names;
}

std::vector<std::pair<QString, QString>> iconLicences() {
    std::vector<std::pair<QString, QString>> out;
    const std::pair<const char*, const char*> sets[] = {{"Lucide", ":/icons/lucide/LICENSE"},
                                                        {"Phosphor Icons", ":/icons/phosphor/LICENSE"}};
    for (const auto& [title, path] : sets) {
        const QByteArray text = readResource(QString::fromLatin1(path));
        // A licence text that cannot be read is left out instead of listed empty.
        if (!text.isEmpty()) out.emplace_back(QString::fromLatin1(title), QString::fromUtf8(text));
    }
    return out;
}

// ---------------------------------------------------------------- tests

int iconPictureCacheSize() {
    // Counts the basic pictures, null ones for failed markup included, but not the sharper
    // renderings.
    std::lock_guard lock(state().mutex);
    return int(state().pictures.size());
}

// Returns how many of the three loads had been started since the last reset, 0 to 3. Listeners
// stay registered.
int resetIconSetsForTests() {
    IconState& s = state();
    std::optional<QFuture<OutlineIconSetPtr>> outline;
    std::optional<QFuture<FilledIconSetPtr>> filled;
    std::optional<QFuture<OutlineIconCategoriesPtr>> categories;
    {
        // The futures are copied under the lock and waited for without it: a running load needs
        // this mutex to store its data, so waiting with it held would deadlock.
        std::lock_guard lock(s.mutex);
        outline = s.outlineLoad;
        filled = s.filledLoad;
        categories = s.categoriesLoad;
    }
    if (outline) outline->waitForFinished();
    if (filled) filled->waitForFinished();
    if (categories) categories->waitForFinished();
    // Clearing comes after the waiting; a load still running would otherwise put its set back
    // after the reset.
    std::lock_guard lock(s.mutex);
    s.outlineLoad.reset();
    s.filledLoad.reset();
    s.categoriesLoad.reset();
    s.outline.reset();
    s.filled.reset();
    s.categories.reset();
    s.pictures.clear();
    s.sharpPictures.clear();
    return int(outline.has_value()) + int(filled.has_value()) + int(categories.has_value());
}

}  // namespace tovasco::engine
