#pragma once
// The font picker: a button showing the family in its own face, and its
// popover with "Import font", "Installed font…", a search box, a category
// select and the list of families by category (brand fonts first). The
// list builds its rows only as they come near its visible part, and each
// row loads its family's face the first time it is built.

#include "document/font_catalogue.h"
#include "media/installed_fonts.h"

#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QLabel;

namespace tovasco::engine {
class AssetStore;
class BrandKitStore;
}  // namespace tovasco::engine

namespace tovasco::ui {
class Button;
class Popover;
class PopoverContent;
class Select;
class ToastStore;
}  // namespace tovasco::ui

namespace tovasco::ui::properties {

class InstalledFontsDialog;

// A family's name drawn in the family's own face (our text engine's
// outlines), centred on its line, or in the interface font while the face
// isn't there.
class FamilyNamePainter {
public:
    void setFamily(const QString& family, int weight, double pixelSize);
    const QString& family() const { return family_; }
    // Loads the family's face the first time (later calls do nothing).
    void load();
    bool loaded() const { return loaded_; }
    // Whether the family was known to the registry when it was loaded.
    bool known() const { return known_; }
    // Forgets the loaded face, so that the next load() reads it again.
    void reset();
    // The width the name takes.
    double width(const QFont& fallback) const;
    void paint(QPainter& painter, const QRectF& box, const QColor& color, const QFont& fallback) const;

private:
    QString family_;
    int weight_ = 400;
    double size_ = 14;
    bool loaded_ = false;
    bool known_ = false;
    QPainterPath path_;
    double baseline_ = 0;  // from the middle of the line
};

// One family of the list: a button showing its name in its own face, marked
// while it is the current family.
class FontRow final : public QPushButton {
    Q_OBJECT
public:
    FontRow(const model::FontFamilyInfo& info, bool selected, QWidget* parent = nullptr);
    const QString& family() const { return info_.family; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool faceLoaded() const { return name_.loaded(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::FontFamilyInfo info_;
    bool selected_;
    FamilyNamePainter name_;
};

// The scroll area "Font choices": headings and rows placed by hand, each
// made only once it comes within 80 px of the visible part.
class FontChoiceList final : public QScrollArea {
    Q_OBJECT
public:
    struct Entry {
        enum Kind { Heading, Family, BrandFont, Empty } kind = Family;
        QString text;                 // heading or empty text; the family's name
        model::FontFamilyInfo info;   // a family
        int brandIndex = -1;          // a brand font
    };
    explicit FontChoiceList(QWidget* parent = nullptr);
    void setEntries(std::vector<Entry> entries, const QString& current);
    // Chosen rows report here.
    std::function<void(const QString& family)> onFamily;
    std::function<void(int brandIndex)> onBrandFont;
    // The widgets made so far for the entries (null: not yet made).
    const std::vector<QWidget*>& built() const { return widgets_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The row of a family once made, else null.
    FontRow* rowFor(const QString& family) const;
    // Scrolls so that the entry is visible (and so built).
    void scrollToEntry(size_t index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void fill();
    QWidget* make(const Entry& entry);
    std::vector<Entry> entries_;
    std::vector<int> tops_;
    std::vector<QWidget*> widgets_;
    QString current_;
    QWidget* canvas_;
};

struct FontPickerDeps {
    engine::AssetStore* assets = nullptr;
    ToastStore* toasts = nullptr;
    engine::BrandKitStore* brandKit = nullptr;  // none: no brand section
};

class FontPicker final : public QWidget {
    Q_OBJECT
public:
    FontPicker(const FontPickerDeps& deps, QWidget* parent = nullptr);
    ~FontPicker() override;

    void setFamily(const QString& family);
    const QString& family() const { return family_; }
    // A family was chosen.
    std::function<void(const QString&)> onSelect;

    // What "Import font" asks for: a file chooser named "Import font" unless
    // replaced (tests do).
    std::function<std::optional<QString>()> chooseFontFile;
    // What "Installed font…" lists: the system's installed families unless replaced.
    std::function<std::vector<engine::InstalledFamily>()> listFamilies;

    Button* button() const { return button_; }
    Popover* popover() const { return popover_; }
    PopoverContent* content() const { return content_; }
    QLineEdit* searchBox() const { return search_; }
    Select* categorySelect() const { return category_; }
    FontChoiceList* list() const { return list_; }
    // The installed fonts dialog, once "Installed font…" has listed families.
    InstalledFontsDialog* installedDialog() const { return dialog_; }

    // The entries the popover's list shows now.
    void refreshList();
    void importFont();
    void openInstalled();

private:
    void choose(const QString& family);
    void chooseBrandFont(int index);
    void placePopover();
    static QStringList familyNames();

    FontPickerDeps deps_;
    QString family_;
    QStringList shownFamilies_;  // the families when the list was made
    Button* button_;
    PopoverContent* content_;
    Popover* popover_;
    QLineEdit* search_;
    Select* category_;
    FontChoiceList* list_;
    InstalledFontsDialog* dialog_ = nullptr;
};

}  // namespace tovasco::ui::properties
