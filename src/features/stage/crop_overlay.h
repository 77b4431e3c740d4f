#pragma once
// Crop mode: a dark dialog over the workspace that shows the whole source
// picture with the crop's rectangle on it. The rectangle is dragged to pan
// and its two corner handles to resize; Enter or "Apply crop" hands the crop
// to the save handler, Escape or "Cancel" ends without change.

#include "document/records.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace tovasco::ui {

// The picture a crop is taken from, at its natural size.
struct CropSource {
    QImage picture;
    double width = 0;
    double height = 0;
};

class CropRectangle;
class CropHandle;

class CropOverlay : public QWidget {
    Q_OBJECT
public:
    using SaveHandler = std::function<void(const model::CropRect& crop)>;
    using CancelHandler = std::function<void()>;

    // Covers its parent (the workspace) and follows its size.
    CropOverlay(const model::Layer& layer, std::optional<CropSource> source, QSizeF workspace, SaveHandler onSave,
                CancelHandler onCancel, QWidget* parent);
    ~CropOverlay() override;

    const model::CropRect& crop() const { return crop_; }
    QSizeF previewSize() const { return preview_; }
    // The rectangle's slider text: "80 percent wide by 45 percent high".
    QString valueText() const;
    // The preview area's top-left corner, in the overlay.
    QPoint previewOrigin() const;
    QWidget* cropRectangle() const;

    void apply();
    void cancel();

    // ---- what the rectangle and handles report
    enum class DragKind { Move, TopLeft, BottomRight };
    void dragStarted(DragKind kind, QPointF global);
    void dragMoved(QPointF global);
    void dragEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    QRectF cropRectInPreview() const;

    std::optional<CropSource> source_;
    model::CropRect crop_;
    QSizeF workspace_;
    QSizeF preview_;
    SaveHandler onSave_;
    CancelHandler onCancel_;
    bool finished_ = false;
    struct Drag {
        DragKind kind = DragKind::Move;
        QPointF pressGlobal;
        model::CropRect start;
    };
    std::optional<Drag> drag_;

    QLabel* hint_ = nullptr;
    QLabel* keysHint_ = nullptr;
    QLabel* missing_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    CropRectangle* rectangle_ = nullptr;
    CropHandle* topLeft_ = nullptr;
    CropHandle* bottomRight_ = nullptr;
};

}  // namespace tovasco::ui
