#pragma once
// Ready-made designs: the templates index, its filters, and inserting a
// template's frames into the open project with fresh ids, re-laid out to the
// project's canvas when the sizes differ.

#include "document/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tovasco::model {
class ProjectStore;
class EditorUiStore;
}  // namespace tovasco::model

namespace tovasco::engine {

class AssetStore;

struct TemplateEntry {
    QString id;
    QString name;
    QString size;  // "Square", "Story", "Portrait", "Landscape"
    int width = 0;
    int height = 0;
    QStringList tags;
    QString thumbnail;
    QString file;
    QString category = QStringLiteral("Social media");
    std::optional<QString> family;
    bool animated = false;
    std::optional<double> durationMs;
};

// The index of the templates that come with the program (a JSON array).
const char* shippedTemplateIndexJson();

// "Social media", "Video titles", "Text", "Backgrounds": the order of the chips.
const QStringList& templateCategories();

struct TemplateIndex {
    std::vector<TemplateEntry> templates;  // in index order
    int invalid = 0;                       // entries left out
};

// The valid entries of an index (an array of entries); an entry that breaks
// a rule or repeats an id counts as invalid, and so does a value that is no
// array at all.
TemplateIndex parseTemplateIndex(const model::Json& value);

// The same size, or the same proportions.
bool matchesCanvasSize(const TemplateEntry& entry, const model::Canvas& canvas);

struct TemplateFilter {
    QString query;
    QString size = QStringLiteral("all");      // "all" or a size label in lower case
    QString category = QStringLiteral("all");  // "all" or a category
};

// The entries that fit the size and category and whose name, family and tags
// contain the query (any letter case).
std::vector<TemplateEntry> filterTemplates(const std::vector<TemplateEntry>& entries, const TemplateFilter& filter);

// What the templates panel lists for its filters: with "this" size, the
// templates that fit the canvas; the categories offered are those that occur
// among them (a chosen category no longer offered counts as "all").
struct TemplateListing {
    std::vector<TemplateEntry> shown;
    QStringList categories;  // offered, in chip order
    QString emptyText;       // what the list says when nothing is shown
};
TemplateListing listTemplates(const std::vector<TemplateEntry>& index, const model::Canvas& canvas,
                              const QString& sizeFilter, const QString& category, const QString& query);

// "Added 3 frames", "Added 1 frame"; "2 templates couldn't be listed".
QString addedFramesText(int count);
QString unlistedTemplatesText(int invalid);

// The template's frames and the components they use, copied with fresh ids
// (pure): layers and components through one table each within the copy, so
// instance children stay linked to the children they name; blocks and
// frames get new ids.
struct CopiedTemplate {
    std::vector<model::FramePtr> frames;
    std::vector<model::ComponentEntry> components;
};
CopiedTemplate copyTemplateContent(const model::Project& project);

// Reads the template file and inserts its frames after the active frame as
// one step (re-laid out to the project's canvas when the sizes differ); the
// first of them becomes active. Returns how many frames were inserted.
// Throws ProjectFileError with the sentence when the file can't be read.
int insertTemplate(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets, const QByteArray& bytes);

}  // namespace tovasco::engine
