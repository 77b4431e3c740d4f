#pragma once
// A sound's waveform: bars of its peaks filling the widget, drawn in device
// pixels at the screen's pixel ratio, in the widget's text colour (faint when
// muted). The media panel and the timeline's audio clips use it.

#include <QWidget>
#include <vector>

namespace tovasco::ui {

class Waveform final : public QWidget {
    Q_OBJECT
public:
    explicit Waveform(QWidget* parent = nullptr);

    // Peak values 0..1 over the whole sound.
    void setPeaks(std::vector<float> peaks);
    const std::vector<float>& peaks() const { return peaks_; }
    // The part of the sound shown, as fractions 0..1 (the whole by default).
    void setRange(double from, double to);
    double from() const { return from_; }
    double to() const { return to_; }
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    // The picture at a device pixel ratio: the box's size × ratio (rounded),
    // transparent where there are no bars; a null image at size 0.
    QImage renderImage(double devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<float> peaks_;
    double from_ = 0;
    double to_ = 1;
    bool muted_ = false;
};

}  // namespace tovasco::ui
