#pragma once
// The Media tab of the left panel: every file imported into the open project
// (fonts, images, videos, sounds, newest first), importing more by button or
// by dropping files, placing pictures and videos by click or drag, sounds on
// the timeline, listening to sounds, and deleting media after a warning when
// the design still uses them.

#include "base/signal.h"
#include "features/timeline/media_panel_usage.h"
#include "shell/primitives/dialog.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QImage>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMimeData;
class QVBoxLayout;

namespace tovasco::engine {
class AssetStore;
class AudioBackend;
class EditorContext;
struct MediaFile;
}  // namespace tovasco::engine

namespace tovasco::ui {

class Button;
class MediaAudition;
class ToastStore;

// The drag data of an asset: only its id, under the drag type of its kind.
std::unique_ptr<QMimeData> mediaAssetMimeData(MediaAssetKind kind, const QString& assetId);
// The files named by dropped data (local files only).
QStringList droppedFilePaths(const QMimeData* data);

class MediaPanel final : public QWidget {
    Q_OBJECT
public:
    // `audioOutput`: where auditions play (empty: the system's output).
    MediaPanel(engine::EditorContext& context, ToastStore& toasts, QWidget* parent = nullptr,
               std::function<std::unique_ptr<engine::AudioBackend>()> audioOutput = {});
    ~MediaPanel() override;

    // What "Import media" asks; a QFileDialog for several files unless replaced.
    std::function<QStringList()> pickFiles;
    // Reads and imports the files away from the window; the assets join the
    // store, and each refusal shows a toast, on the window's thread.
    void importPaths(const QStringList& paths);
    bool importing() const { return importing_; }
    bool dragHighlighted() const { return dragOver_; }

    // Asks before deleting an asset that the design uses; deletes at once otherwise.
    void requestDelete(MediaAssetKind kind, const QString& assetId);
    // The open confirmation, if any.
    AlertDialogContent* pendingDeleteDialog() const { return confirm_; }

    MediaAudition& audition() { return *audition_; }

Q_SIGNALS:
    void importFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void setDragHighlight(bool on);
    void refreshAuditionButtons();
    void setImporting(bool importing);
    void deleteNow(MediaAssetKind kind, const QString& assetId);
    QWidget* buildContent();
    QImage thumbnail(const QString& assetId, const QImage& picture);
    QWidget* buildFonts();
    QWidget* buildImages(bool heading);
    QWidget* buildVideos();
    QWidget* buildSounds();
    void addVideoToFrame(const QString& assetId);
    void setVideoBackground(const QString& assetId);
    void addSoundToTimeline(const QString& assetId);
    void toggleAudition(const QString& assetId);

    engine::EditorContext& context_;
    engine::AssetStore& assets_;
    ToastStore& toasts_;
    std::unique_ptr<MediaAudition> audition_;
    bool importing_ = false;
    bool dragOver_ = false;
    QPointer<AlertDialogContent> confirm_;
    Button* importButton_ = nullptr;
    QWidget* highlight_ = nullptr;
    QVBoxLayout* scrollBox_ = nullptr;
    QWidget* content_ = nullptr;
    // The play buttons of the sounds shown, by asset id.
    std::vector<std::pair<QString, QPointer<Button>>> playButtons_;
    std::map<QString, QImage> thumbnails_;
    std::vector<base::Connection> subscriptions_;
};

}  // namespace tovasco::ui
