#pragma once
// Whether the open document differs from what was last saved or opened,
// decided by comparing signature texts, so that undoing back to the saved
// state is clean again.

#include "base/signal.h"
#include "document/records.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovasco::model {

// [id, name] (or [id, family] for fonts) of every asset, in the asset
// store's order. The lists are compared by identity for the memo.
using AssetNameList = std::vector<std::pair<QString, QString>>;
struct DirtyAssets {
    std::shared_ptr<const AssetNameList> images;
    std::shared_ptr<const AssetNameList> audio;
    std::shared_ptr<const AssetNameList> video;
    std::shared_ptr<const AssetNameList> fonts;
    bool operator==(const DirtyAssets&) const = default;
};

std::string dirtySignature(const Project& project, const DirtyAssets& assets);

class DirtyTracker {
public:
    // The asset store installs where the asset lists come from.
    void setAssetSource(std::function<DirtyAssets()> source) { assetSource_ = std::move(source); }
    DirtyAssets currentAssets() const { return assetSource_ ? assetSource_() : DirtyAssets{}; }

    bool isProjectDirty(const ProjectPtr& project);
    bool isProjectDirty(const ProjectPtr& project, const DirtyAssets& assets);

    void setSavedBaseline(std::optional<std::string> signature);
    void markSaved(const Project& project);
    void markUnsaved() { setSavedBaseline(std::string()); }
    int revision() const { return revision_; }
    const std::optional<std::string>& savedBaseline() const { return savedBaseline_; }

    base::Signal<> revisionChanged;

private:
    struct Cache {
        ProjectPtr project;
        DirtyAssets assets;
        std::optional<std::string> baseline;
        bool dirty = false;
    };
    std::optional<std::string> savedBaseline_;
    int revision_ = 0;
    std::optional<Cache> cache_;
    std::function<DirtyAssets()> assetSource_;
};

}  // namespace tovasco::model
