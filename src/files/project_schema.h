#pragma once
// What a reader accepts in "project.json" and how it brings older documents to
// the current format version.

#include "document/records.h"

#include <QString>
#include <stdexcept>

namespace tovasco::engine {

using Json = nlohmann::ordered_json;

// A failure with the sentence shown to the user.
class ProjectFileError : public std::runtime_error {
public:
    explicit ProjectFileError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

extern const char* const newerVersionSentence;  // "This project was made with a newer version of Tovasco Motion."

// Checks the parsed document field by field in document order and refuses it
// at the first breach ("This project is damaged: {place} {what}."); then
// migrates it. Returns the migrated document as JSON (version 3).
Json validateProjectJson(const Json& parsed);

// Brings a document that passed the checks to version 3 (works on a copy):
// drops fields that break a repairable rule, fills a few defaults, writes
// colours in one canonical form, folds old shadow opacity into the colour.
Json migrateProjectJson(const Json& checked);

// The same, ending in the document record.
model::ProjectPtr validateProject(const Json& parsed);
model::ProjectPtr migrateProject(const Json& checked);

}  // namespace tovasco::engine
