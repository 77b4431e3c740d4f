/*
 * Decides whether the project is dirty by writing it and the asset names as one JSON text and
 * comparing that with the saved baseline. The first check without a baseline stores the present
 * state as one, so it reports a clean project. The result is cached, as writing the text covers
 * the whole project.
 */
#include "document/dirty.h"

#include "document/json_io.h"

namespace tovasco::model {

namespace {

Json namesJson(const std::shared_ptr<const AssetNameList>& list) {
    Json a = Json::array();
    if (list)
        for (const auto& [id, name] : *list) a.push_back(Json::array({jstr(id), jstr(name)}));
    return a;
}

}  // namespace

std::string dirtySignature(const Project& project, const DirtyAssets& assets) {
    Json j{{"project", toJson(project)},
           {"images", namesJson(assets.images)},
           {"audio", namesJson(assets.audio)},
           {"video", namesJson(assets.video)},
           {"fonts", namesJson(assets.fonts)}};
    return jsonText(j);
}

bool DirtyTracker::isProjectDirty(const ProjectPtr& project) { return isProjectDirty(project, currentAssets()); }

bool DirtyTracker::isProjectDirty(const ProjectPtr& project, const DirtyAssets& assets) {
    if (!savedBaseline_) setSavedBaseline(dirtySignature(*project, assets));
    // Project and asset lists are compared by pointer, so an edit made in place would return the
    // old answer.
    if (cache_ && cache_->project == project && cache_->assets == assets && cache_->baseline == savedBaseline_)
        return cache_->dirty;
    const bool dirty = dirtySignature(*project, assets) != *savedBaseline_;
    cache_ = Cache{project, assets, savedBaseline_, dirty};
    return dirty;
}

void DirtyTracker::setSavedBaseline(std::optional<std::string> signature) {
    savedBaseline_ = std::move(signature);
    ++revision_;
    revisionChanged.emit();
}

void DirtyTracker::markSaved(const Project& project) { setSavedBaseline(dirtySignature(project, currentAssets())); }

}  // namespace tovasco::model
