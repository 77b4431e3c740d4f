#pragma once
// The built-in design font families (pure data, no font code) and the family
// registry questions the document and animation code ask.

#include <QString>
#include <vector>

namespace tovasco::model {

struct FontFamilyInfo {
    QString family;     // shown and stored in documents
    QString cssFamily;  // name of the face that serves it ("Inter Variable")
    QString category;   // "sans", "serif", "display", "handwriting", "mono" or "uploaded"
    std::vector<int> weights;  // ascending
    bool uploaded = false;
};

// The built-in families in catalogue order.
const std::vector<FontFamilyInfo>& builtInFonts();

// True when the family is served by one variable font (a weight range).
bool isVariableFontFamily(const QString& family);

}  // namespace tovasco::model
