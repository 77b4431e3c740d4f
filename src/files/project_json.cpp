/*
 * Parses project JSON under a depth limit, writes it as text, and turns it into document records
 * whose component instances are in step.
 */
#include "files/project_json.h"

#include "document/components.h"
#include "document/json_io.h"

#include <stdexcept>

namespace tovasco::engine {

Json parseProjectJsonText(const QByteArray& text) {
    const auto guard = [](int depth, Json::parse_event_t, Json&) {
        // Throws because returning false would only make the parser drop the value and carry on.
        // Depth 256 still passes, 257 doesn't.
        if (depth > maxProjectJsonDepth) throw std::runtime_error("JSON nested too deeply");
        return true;
    };
    return Json::parse(text.constBegin(), text.constEnd(), guard);
}

QByteArray dumpProjectJson(const Json& value) { return QByteArray::fromStdString(model::jsonText(value)); }

Json projectToFileJson(const model::Project& project) { return model::toJson(project); }

model::ProjectPtr projectFromFileJson(const Json& json) {
    // Instances of components are brought in step with their main components.
    model::Project project = *model::projectFromJson(json);
    // Works on the local copy, before it becomes a shared const record.
    model::syncComponents(project);
    return std::make_shared<const model::Project>(std::move(project));
}

}  // namespace tovasco::engine
