#pragma once
// The inspector of the selected audio clip ("Audio clip"): its name and lane,
// start and length, volume, fades, mute, beats, and duplicate and delete.
// Every edit is one clip command; a slider drag is one undo step.

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;

namespace tovasco::model {
class TransactionGuard;
class AudioClipCommands;
struct AudioClip;
}  // namespace tovasco::model

namespace tovasco::ui::properties {
class NumberField;
class SliderField;
class PropertiesSection;
}  // namespace tovasco::ui::properties

namespace tovasco::ui {

class Button;
class Editor;

class AudioClipInspector : public QWidget {
    Q_OBJECT
public:
    AudioClipInspector(Editor& editor, QString clipId, QWidget* parent = nullptr);
    ~AudioClipInspector() override;

    const QString& clipId() const { return clipId_; }
    // The right panel moved on: stop following the document.
    void retire() { retired_ = true; }
    bool isDetecting() const { return detecting_; }

private:
    void refresh();
    const model::AudioClip* clip() const;
    model::AudioClipCommands commands() const;
    bool hasSound() const;
    QWidget* fieldRow(const QString& name, QWidget* field);
    // The fade sliders reach max(0.1 s, the longest fade the length allows).
    void rebuildFades(double maxFadeMs);
    void detectBeats();

    Editor& editor_;
    QString clipId_;
    bool retired_ = false;
    bool detecting_ = false;
    QLabel* name_;
    QLabel* lane_;
    properties::PropertiesSection* section_;
    properties::NumberField* start_;
    properties::NumberField* length_;
    properties::SliderField* volume_;
    QWidget* fadeBox_;
    properties::SliderField* fadeIn_ = nullptr;
    properties::SliderField* fadeOut_ = nullptr;
    double fadeMaxMs_ = -1;
    Button* mute_;
    QLabel* beatStatus_;
    Button* detect_;
    Button* clearBeats_;
    QCheckBox* snap_;
    Button* duplicate_;
    Button* delete_;
};

}  // namespace tovasco::ui
