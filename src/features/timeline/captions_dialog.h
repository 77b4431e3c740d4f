#pragma once
// The "Import captions" dialog: choose an SRT or VTT file, pick the look,
// the place and the line length of the captions, and add them to the design
// as one undo step.

#include "base/signal.h"
#include "media/captions.h"
#include "shell/primitives/dialog.h"

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;

namespace tovasco::ui {

class Button;
class NumberField;
class Slider;
class ToastStore;
class ToggleGroup;

class ImportCaptionsDialog final : public DialogContent {
    Q_OBJECT
public:
    ImportCaptionsDialog(model::ProjectStore& project, ToastStore& toasts, QWidget* parent = nullptr);
    ~ImportCaptionsDialog() override;

    // What "Choose file" asks; a QFileDialog unless replaced (tests do).
    std::function<std::optional<QString>()> pickFile;
    // Reads a subtitle file away from the window; a file too large or without
    // cues is refused with a toast. `fileRead` tells when it is done.
    void chooseFile(const QString& path);
    bool readingFile() const { return reading_; }

    struct ChosenFile {
        QString name;
        engine::CaptionParseResult read;
    };
    const std::optional<ChosenFile>& chosenFile() const { return file_; }
    engine::CaptionOptions options() const { return options_; }
    bool adding() const { return adding_; }

Q_SIGNALS:
    // After an add ended, whatever its outcome.
    void addFinished();
    // After a chosen file was read or refused.
    void fileRead();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void add();
    void clearFile();

    model::ProjectStore& project_;
    ToastStore& toasts_;
    std::optional<ChosenFile> file_;
    engine::CaptionOptions options_;
    bool adding_ = false;
    bool reading_ = false;
    bool restyling_ = false;

    QLabel* fileTitle_;
    QLabel* fileSummary_;
    Button* choose_;
    ToggleGroup* style_;
    ToggleGroup* position_;
    Slider* charsSlider_;
    NumberField* charsField_;
    QCheckBox* replace_;
    QLabel* lateNote_;
    QLabel* limitNote_;
    Button* cancel_;
    Button* add_;
    std::vector<base::Connection> subscriptions_;
};

}  // namespace tovasco::ui
