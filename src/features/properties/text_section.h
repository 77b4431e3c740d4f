#pragma once
// The "Text" section of a text layer: the font picker and the missing-font
// line, the weight, size, line height and letter spacing, the alignment,
// italic and how the box's width is set. Every edit is one undo step; a
// scrub is one transaction.

#include "document/text_layout.h"
#include "features/properties/properties_parts.h"

namespace tovasco::ui::properties {

class FontPicker;

class TextSection final : public LayerSection {
    Q_OBJECT
public:
    TextSection(const InspectorEnv& env, QWidget* parent = nullptr);
    // The picker (made with the section's content).
    FontPicker* picker() const { return picker_; }

private:
    void changeFont(const model::TextFontPatch& patch);
    FontPicker* picker_ = nullptr;
};

}  // namespace tovasco::ui::properties
