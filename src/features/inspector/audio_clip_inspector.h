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

namespace tovasco::ui {

class Button;
class Editor;
class Input;
class Slider;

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
    struct SliderRow {
        Slider* slider = nullptr;
        QLabel* value = nullptr;
        std::unique_ptr<model::TransactionGuard> drag;
    };

    void refresh();
    const model::AudioClip* clip() const;
    model::AudioClipCommands commands() const;
    bool hasSound() const;
    QWidget* numberRow(const QString& label, const QString& name, Input*& field);
    QWidget* sliderRow(const QString& label, const QString& name, SliderRow& row);
    void commitNumber(Input* field);
    void sliderChanged(SliderRow& row, double value);
    void sliderCommitted(SliderRow& row);
    void detectBeats();

    Editor& editor_;
    QString clipId_;
    bool retired_ = false;
    bool detecting_ = false;
    QLabel* name_;
    QLabel* lane_;
    Input* start_;
    Input* length_;
    SliderRow volume_, fadeIn_, fadeOut_;
    Button* mute_;
    QLabel* beatStatus_;
    Button* detect_;
    Button* clearBeats_;
    QCheckBox* snap_;
    Button* duplicate_;
    Button* delete_;
};

}  // namespace tovasco::ui
