#pragma once
// The spreadsheet part of the Export dialog while versions are on: choosing
// the sheet, mapping its columns onto the design's slots, and adding the
// pictures the sheet names.

#include "features/export/versions_source.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovasco::ui {

class SpreadsheetPanel : public QWidget {
    Q_OBJECT
public:
    // Added pictures go into `store` (the open project's).
    explicit SpreadsheetPanel(engine::AssetStore& store, QWidget* parent = nullptr);
    ~SpreadsheetPanel() override;

    void setProject(model::ProjectPtr project);
    void setValue(std::optional<engine::VersionsSource> value);
    const std::optional<engine::VersionsSource>& value() const { return value_; }

    // What the choosers ask; QFileDialog unless replaced (tests do).
    std::function<std::optional<QString>()> pickSpreadsheet;
    std::function<QStringList()> pickPictures;
    std::function<std::optional<QString>()> pickFolder;
    // What the choosers do with what was picked.
    void loadSpreadsheetFile(const QString& path);
    // Reads and imports the pictures away from the window; `done` runs on the
    // window's thread once they are added.
    void addPictureFiles(const QStringList& paths, std::function<void()> done = {});
    void addPictureFolder(const QString& folder, std::function<void()> done = {});

    bool readingPictures() const { return reading_; }

Q_SIGNALS:
    void changed(const std::optional<tovasco::engine::VersionsSource>& value);
    // kind "error" or "success"
    void toast(const QString& kind, const QString& text);

private:
    void rebuild();
    void update(engine::VersionsSource next);
    void importInBackground(std::function<std::vector<engine::MediaFile>()> read, std::function<void()> done);

    engine::AssetStore& store_;
    model::ProjectPtr project_;
    std::optional<engine::VersionsSource> value_;
    engine::MergePictures pictures_;  // added so far, also before a sheet is chosen
    bool reading_ = false;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    std::vector<QPointer<QWidget>> retired_;  // old bodies awaiting deletion
};

}  // namespace tovasco::ui
