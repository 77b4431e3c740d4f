#pragma once
// JSON text of the project file's documents, and the step between the file's
// JSON and the document records.

#include "document/records.h"

#include <QByteArray>

namespace tovasco::engine {

using Json = nlohmann::ordered_json;

// Nesting deeper than this is refused as damaged.
constexpr int maxProjectJsonDepth = 256;

// Parses UTF-8 JSON text; throws on bad text or too deep nesting.
Json parseProjectJsonText(const QByteArray& text);
// Compact JSON text with the program's number text.
QByteArray dumpProjectJson(const Json& value);

Json projectToFileJson(const model::Project& project);
// The records of a checked document, with components synchronised.
model::ProjectPtr projectFromFileJson(const Json& json);

}  // namespace tovasco::engine
