#pragma once
// The Export dialog and the "Resize a copy" dialog, and the object that opens
// them from the editor's dialog store. Exports and copies run on a worker
// thread; the dialogs show their progress and the window stays responsive.

#include "features/export/ui/export_dialog_model.h"
#include "features/export/save_export.h"
#include "features/export/ui/export_run.h"
#include "base/signal.h"
#include "shell/primitives/dialog.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tovasco::ui {

class Editor;
class Select;
class SpreadsheetPanel;
class NumberField;

class ExportDialog final : public DialogContent {
    Q_OBJECT
public:
    explicit ExportDialog(Editor& editor, QWidget* parent = nullptr);
    ~ExportDialog() override;

    // What the dialog asks the encoders; the engine's probes unless replaced.
    ExportProbes probes;
    // Whether GIFs can be encoded on a worker of their own.
    bool canUseWorkers = true;
    // Drawing threads of video exports; 0 lets the export choose.
    int drawingThreads = 0;

    const ExportSettings& settings() const { return settings_; }
    const ProbeState& probeState() const { return probe_; }
    const ExportStatus& status() const { return status_; }
    bool exporting() const { return status_.kind == ExportStatus::Kind::Exporting; }
    SpreadsheetPanel* spreadsheetPanel() const { return sheet_; }

    // Reads the project again and probes for the current settings (on open).
    void refresh();
    // The Export button.
    void startExport();
    // "Cancel" while exporting.
    void cancelExport();
    void done(int result) override;

Q_SIGNALS:
    // A probe answer was taken in.
    void probed();
    // An export ended (saved, cancelled or failed) and the status is final.
    void exportEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void change(const std::function<void(ExportSettings&)>& edit);
    void rebuild();
    void updateProgress();
    void updateFooter();
    void fitHeight();
    void probeVideo();
    void probeAudio();
    void finish(std::optional<ExportOutcome> outcome, std::exception_ptr failure,
                std::optional<engine::SavedExport> saved);
    ExportFacts facts() const;
    int versionRows() const;
    QWidget* buildForm();

    Editor& editor_;
    ExportSettings settings_;
    ProbeState probe_;
    ExportStatus status_;
    std::optional<engine::VersionsSource> versions_;
    std::shared_ptr<const ExportMedia> media_;
    model::ProjectPtr project_;
    bool hasSound_ = false;
    int opening_ = 0;  // grows with every opening: late answers of an earlier one are dropped
    std::shared_ptr<engine::ExportSignal> signal_;

    // Progress from the worker, taken in on the window's thread.
    struct Pending {
        std::mutex mutex;
        std::optional<ExportStatus> status;
        bool posted = false;
    };
    std::shared_ptr<Pending> pending_;

    QVBoxLayout* formBox_ = nullptr;
    QPointer<QWidget> form_;
    SpreadsheetPanel* sheet_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    Button* closeAction_ = nullptr;
    Button* exportAction_ = nullptr;
    QTimer spin_;
    int angle_ = 0;
    QThreadPool pool_;
};

class ResizeCopyDialog final : public DialogContent {
    Q_OBJECT
public:
    explicit ResizeCopyDialog(Editor& editor, QWidget* parent = nullptr);
    ~ResizeCopyDialog() override;

    const CopySizeChoice& choice() const { return choice_; }
    bool working() const { return working_; }
    void refresh();
    void save();
    void done(int result) override;

Q_SIGNALS:
    // A save ended (saved, cancelled or failed).
    void saveEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    Editor& editor_;
    CopySizeChoice choice_;
    bool working_ = false;
    Select* size_ = nullptr;
    QWidget* customRow_ = nullptr;
    NumberField* width_ = nullptr;
    NumberField* height_ = nullptr;
    QLabel* summary_ = nullptr;
    Button* cancel_ = nullptr;
    Button* save_ = nullptr;
    QThreadPool pool_;
};

// One Export and one "Resize a copy" dialog, opened and closed by the
// editor's dialog store ("export", "resize-copy").
class ExportDialogs final : public QObject {
    Q_OBJECT
public:
    ExportDialogs(Editor& editor, QWidget* window);
    ~ExportDialogs() override;
    ExportDialog* exportDialog() const { return export_; }
    ResizeCopyDialog* resizeDialog() const { return resize_; }

private:
    void sync();
    Editor& editor_;
    QPointer<ExportDialog> export_;
    QPointer<ResizeCopyDialog> resize_;
    base::Connection subscription_;
};

}  // namespace tovasco::ui
