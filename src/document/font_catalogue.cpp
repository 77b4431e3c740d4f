#include "document/font_catalogue.h"

namespace tovasco::model {

// Placeholder until the full catalogue lands: only the default family.
const std::vector<FontFamilyInfo>& builtInFonts() {
    static const std::vector<FontFamilyInfo> fonts = {
        {"Inter", "Inter Variable", "sans", {100, 200, 300, 400, 500, 600, 700, 800, 900}, false},
    };
    return fonts;
}

bool isVariableFontFamily(const QString& family) {
    for (const auto& f : builtInFonts())
        if (f.family == family) return f.cssFamily.endsWith(" Variable");
    return false;
}

}  // namespace tovasco::model
