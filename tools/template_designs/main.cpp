// Builds the shipped template designs at build time: every design of the
// templates index is made with our own model, factories and presets, written
// as a project archive and drawn by our compositor as its thumbnail (the
// design at a moment where it has arrived, 320 px on its longer side, in its
// own proportions). Writes <out>/templates/<id>.tovmo and <id>.png and the
// resource list <out>/template_designs.qrc, which the build compiles in.
//
// Each design is checked against its index entry first (size, length,
// frames, animated or still, no imported files): a design that doesn't match
// fails the build.
//
//   tovasco_template_designs <out folder>

#include "tools/build_step.h"
#include "design_kit.h"

#include "animation/timeline.h"
#include "document/layer_tree.h"
#include "files/project_archive.h"
#include "files/templates.h"
#include "media/asset_store.h"
#include "render/compositor.h"
#include "render/icon_sets.h"
#include "render/prepare_render.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QtConcurrent>
#include <cmath>

using namespace tovasco;

namespace {

bool animatedProject(const model::Project& project) {
    for (const model::FramePtr& f : project.frames) {
        if (f->camera) return true;
        for (const model::LayerPtr& l : model::flattenLayers(f->layers))
            if (!l->animations.empty()) return true;
    }
    return false;
}

// What is wrong with the design against its entry; empty when nothing.
QString mismatch(const designs::Design& d, const engine::TemplateEntry& e) {
    const model::Project& p = d.project;
    if (p.canvas.width != e.width || p.canvas.height != e.height) return QStringLiteral("canvas size");
    const std::size_t frames = e.id == QLatin1String("tip-carousel") ? 3 : 1;
    if (p.frames.size() != frames) return QStringLiteral("frame count");
    if (e.durationMs && std::abs(model::projectDurationMs(p) - *e.durationMs) > 0.5)
        return QStringLiteral("length %1 ms").arg(model::projectDurationMs(p));
    if (animatedProject(p) != e.animated) return e.animated ? QStringLiteral("not animated") : QStringLiteral("animated");
    return {};
}

QSize thumbnailSize(const model::Canvas& canvas) {
    const double longer = std::max(canvas.width, canvas.height);
    return {int(std::lround(320 * canvas.width / longer)), int(std::lround(320 * canvas.height / longer))};
}

struct Built {
    QString id;
    QByteArray archive;
    QImage thumbnail;
    QString failure;
};

Built build(const designs::Design& d) {
    Built out{d.id, {}, {}, {}};
    try {
        const engine::AssetStore noAssets;
        out.archive = engine::writeProjectArchive(d.project, {}, noAssets);
        // Read back as the editor reads it: the file must pass validation.
        engine::AssetStore readBack;
        engine::ReadOptions options;
        options.store = &readBack;
        engine::readProjectArchive(out.archive, options);
        engine::prepareProjectForRender(d.project);
        for (const model::FramePtr& f : d.project.frames)
            for (const model::LayerPtr& l : model::flattenLayers(f->layers))
                if (l->type == model::LayerType::Icon &&
                    !engine::iconSvgMarkup(l->iconName, QStringLiteral("#000000"), 2,
                                           l->iconStyle.value_or(QStringLiteral("outline"))))
                    throw std::runtime_error(("no icon " + l->iconName).toStdString());
        // Drawn at twice the size and scaled down, so thin lines and small
        // text stay smooth.
        const QSize size = thumbnailSize(d.project.canvas);
        QImage big(size * 2, QImage::Format_ARGB32_Premultiplied);
        big.fill(Qt::transparent);
        engine::ProjectCompositor compositor;
        engine::renderProjectImage(compositor, d.project, d.thumbnailMs, big);
        out.thumbnail = big.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        out.failure = QStringLiteral("%1: %2").arg(d.id, QString::fromUtf8(e.what()));
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The files and their resource list; an empty string when all went well,
// else what failed.
QString writeDesigns(const QString& out) {
    QDir dir(out);
    if (!dir.mkpath(QStringLiteral("templates"))) return QStringLiteral("cannot create %1/templates").arg(out);

    designs::DesignList all;
    try {
        all = designs::allDesigns();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    const engine::TemplateIndex index = engine::parseTemplateIndex(model::Json::parse(engine::shippedTemplateIndexJson()));
    QHash<QString, const designs::Design*> byId;
    for (const designs::Design& d : all) byId.insert(d.id, &d);
    std::vector<designs::Design> ordered;
    for (const engine::TemplateEntry& e : index.templates) {
        const designs::Design* d = byId.value(e.id);
        if (!d) return QStringLiteral("no design for %1").arg(e.id);
        const QString wrong = mismatch(*d, e);
        if (!wrong.isEmpty()) return QStringLiteral("%1 doesn't match its entry: %2").arg(e.id, wrong);
        ordered.push_back(*d);
    }
    if (ordered.size() != all.size()) return QStringLiteral("a design is not in the index");

    const QList<Built> built = QtConcurrent::blockingMapped<QList<Built>>(ordered, build);
    QString entries;
    for (const Built& b : built) {
        if (!b.failure.isEmpty()) return b.failure;
        const QString file = QStringLiteral("templates/") + b.id + QStringLiteral(".tovmo");
        const QString picture = QStringLiteral("templates/") + b.id + QStringLiteral(".png");
        if (!writeFile(dir.filePath(file), b.archive)) return QStringLiteral("cannot write %1").arg(dir.filePath(file));
        QSaveFile png(dir.filePath(picture));
        if (!png.open(QIODevice::WriteOnly) || !b.thumbnail.save(&png, "PNG") || !png.commit())
            return QStringLiteral("cannot write %1").arg(dir.filePath(picture));
        entries += QStringLiteral("    <file alias=\"%1\">%1</file>\n    <file alias=\"%2\">%2</file>\n").arg(file, picture);
    }
    if (!writeFile(dir.filePath(QStringLiteral("template_designs.qrc")),
                   ("<RCC>\n  <qresource prefix=\"/\">\n" + entries + "  </qresource>\n</RCC>\n").toUtf8()))
        return QStringLiteral("cannot write the resource list");
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    return tools::runBuildStep(argc, argv, "tovasco_template_designs", "template designs", writeDesigns);
}
