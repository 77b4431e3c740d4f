#pragma once
// Cleaning of imported SVG files: no scripts, no event handlers, no links to
// anything outside the picture itself.

#include <QString>
#include <optional>

namespace tovasco::engine {

// The cleaned SVG text, or nothing when the text isn't an SVG document.
// Removes script and foreignObject elements, attributes whose name begins
// with "on", attributes whose value begins with "javascript:", and links
// (href in no namespace or in the XLink namespace, whatever its prefix) that
// point neither inside the picture ("#...") nor at embedded image data
// ("data:image/..."). Pictures embedded as data pass unchanged only as PNG,
// JPG or WebP; any other type is cleaned as SVG the same way, or removed
// when it isn't an SVG document.
// Gives the root a width and height (from its viewBox, else 512) when it
// lacks one, and the SVG namespace when it has none.
std::optional<QString> sanitizeSvg(const QString& text);

// "data:image/svg+xml;charset=utf-8," followed by the percent-encoded text.
QString svgDataUrl(const QString& text);

}  // namespace tovasco::engine
