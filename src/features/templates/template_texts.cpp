/*
 * Works out the texts and picture rectangles of the templates and brand tabs from plain values, so
 * it needs no widget and keeps no state. The three brand headings share one helper that puts the
 * count over the kit's limit.
 */
#include "features/templates/template_texts.h"

#include "features/properties/color_logic.h"
#include "files/brand_kit.h"

#include <algorithm>

namespace tovasco::ui {

QString templateSizeCaption(const engine::TemplateEntry& entry) {
    return entry.size + QStringLiteral(" · ") + QString::number(entry.width) + QStringLiteral("×") +
           QString::number(entry.height);
}

bool templateShowsSizeBadge(const engine::TemplateEntry& entry, const model::Canvas& canvas,
                            const QString& sizeFilter) {
    // With "This size" chosen, no tile gets the badge.
    return sizeFilter == QLatin1String("all") && !engine::matchesCanvasSize(entry, canvas);
}

QRectF fitPictureInside(const QSizeF& picture, const QRectF& box) {
    // An empty size would divide by zero in the next step, so it gives an empty rectangle.
    if (picture.isEmpty() || box.isEmpty()) return {};
    // The smaller ratio makes both sides fit: a 320×180 picture in a 120×120 box takes 0.375,
    // giving 120×67.5 with 26.25 free above and below.
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * scale;
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height()};
}

QString brandKitNote() {
    return QStringLiteral("Your brand kit is kept on this computer and works in every project. Fonts and logos are "
                          "copied into a project when you use them.");
}

namespace {
QString heading(const char* what, int count, int limit) {
    return QString::fromLatin1(what) + QStringLiteral(" · ") + QString::number(count) + QLatin1Char('/') +
           QString::number(limit);
}
}  // namespace

QString brandColorsHeading(int count) { return heading("Colors", count, engine::maxBrandColors); }
QString brandFontsHeading(int count) { return heading("Fonts", count, engine::maxBrandFonts); }
QString brandLogosHeading(int count) { return heading("Logos", count, engine::maxBrandLogos); }

QString brandColorHint(const QString& color, bool somethingSelected) {
    return somethingSelected ? QStringLiteral("Use ") + color + QStringLiteral(" on the selection") : color;
}

QStringList brandColorSuggestions(const model::Project& project, const QStringList& kitColors) {
    QStringList out;
    for (const QString& color : properties::collectProjectColors(project, 1 << 20)) {
        if (kitColors.contains(color)) continue;
        out << color;
        // Only the colours kept count towards the 8, so those already in the kit don't use up
        // places.
        if (out.size() == 8) break;
    }
    return out;
}

}  // namespace tovasco::ui
