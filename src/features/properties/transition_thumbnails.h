#pragma once
// The pictures of the transition thumbnails: an outgoing "A" picture and an
// incoming "B" picture, drawn once per letter, colour and pixel scale and
// kept while the program runs, and one thumbnail drawn through our own
// transition drawing at a progress. No widget code.

#include "render/pixel_effects.h"

#include <QImage>
#include <QString>
#include <optional>

namespace tovasco::ui {

// The picture of a letter on a colour at the thumbnail size × pixel scale
// (cached; the same image is handed out every time).
QImage transitionThumbnailPicture(QChar letter, const QString& color, int pixelScale);
// How many pictures the cache holds.
int transitionThumbnailPictureCount();

struct TransitionThumbnailFrame {
    QImage image;                   // thumbnail size × pixel scale, transparent where nothing is drawn
    std::optional<QString> backdrop;  // the colour behind the pictures, when the transition has one
};

// The thumbnail of a type at a progress: the transition {type, direction
// (normalised for the type), colour, 900 ms, linear} drawn from "A" to "B".
TransitionThumbnailFrame drawTransitionThumbnail(const QString& type, const QString& direction, const QString& color,
                                                 double progress, int pixelScale, engine::ScratchCanvasPool& pool);

}  // namespace tovasco::ui
