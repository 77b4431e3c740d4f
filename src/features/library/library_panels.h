#pragma once
// The left side of the editor: the navigation rail, the left panel that
// shows the chosen section (the UI state's `leftTab`), and the library's two
// tabs, Elements and Text.

#include "base/signal.h"
#include "features/library/library_tiles.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace tovasco::model {
class EditorUiStore;
}

namespace tovasco::ui {

class Button;
class Editor;
class Input;
class ScrollArea;

struct LeftPanelSection {
    QString value;
    QString label;
};
// In rail order: templates, layers, text, elements, media, brand.
const std::vector<LeftPanelSection>& leftPanelSections();

// What the library's tabs need from the editor.
struct LibraryPanelHooks {
    model::EditorUiStore* ui = nullptr;
    // Inserts an item in the middle of the canvas.
    LibraryItemAction insert;
    // Opens the captions import dialog.
    std::function<void()> importCaptions;
};
// Inserting through the editor's document store at the playback time; the
// captions button opens the app dialog "captions".
LibraryPanelHooks libraryPanelHooks(Editor& editor);

// Inserts through the editor at the playback clock's time, centred on
// `point` when given (a drop on the canvas), else on the canvas.
model::LayerPtr insertLibraryItem(Editor& editor, const QString& id, std::optional<model::Point> point = std::nullopt);

// ---------------------------------------------------------------- rail and panel

// The rail: a navigation region "Editor sections" with the vertical tab
// strip "Left panel sections", one tab per section bound to `leftTab`.
class LeftPanelNav : public QWidget {
    Q_OBJECT
public:
    explicit LeftPanelNav(model::EditorUiStore& ui, QWidget* parent = nullptr);
    QAbstractButton* tab(const QString& value) const;
    QWidget* tabStrip() const { return strip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up and Down (Home and End) choose the tab above or below, as in any
    // vertical tab strip.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    model::EditorUiStore& ui_;
    QWidget* strip_;
    std::vector<std::pair<QString, QAbstractButton*>> tabs_;
};

// The region "Left panel": every section's content, the chosen one shown.
// `makeSection` makes a section's content once.
class LeftPanel : public QWidget {
    Q_OBJECT
public:
    LeftPanel(model::EditorUiStore& ui, const std::function<QWidget*(const QString&)>& makeSection,
              QWidget* parent = nullptr);
    QWidget* section(const QString& value) const;
    QWidget* currentSection() const;

private:
    void sync();
    model::EditorUiStore& ui_;
    QStackedWidget* stack_;
    std::map<QString, QWidget*> sections_;
};

// ---------------------------------------------------------------- Elements

class ElementsPanel : public QWidget {
    Q_OBJECT
public:
    explicit ElementsPanel(LibraryPanelHooks hooks, QWidget* parent = nullptr);
    ~ElementsPanel() override;

    QString searchText() const { return search_; }
    // "shapes", "stickers", "decor", "lines", "icons", or none.
    std::optional<QString> openSection() const { return section_; }
    void setSearchText(const QString& text);
    // Opening a section clears the search.
    void openSectionView(const QString& section);
    void closeSectionView();

    Input* searchField() const { return searchField_; }
    QAbstractButton* penButton() const;
    QWidget* body() const { return body_; }
    // Titles of the sections shown, in order.
    QStringList shownSections() const;
    LibrarySection* shownSection(const QString& title) const;
    // The spinner row while the outline icons load; the empty-search message.
    QWidget* loadingRow() const { return loading_; }
    QLabel* messageLabel() const { return message_; }

private:
    void rebuild();
    void buildOverview(QVBoxLayout* column);
    void buildSearch(QVBoxLayout* column);
    void buildSectionView(QVBoxLayout* column);
    bool needsIcons() const;
    void syncPen();

    LibraryPanelHooks hooks_;
    QString search_;
    std::optional<QString> section_;
    Button* pen_;
    Input* searchField_;
    ScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* message_ = nullptr;
    bool iconsShown_ = false;
    std::function<void()> removeListener_;
};

// ---------------------------------------------------------------- Text

class TextPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextPanel(LibraryPanelHooks hooks, QWidget* parent = nullptr);

    // "text-style", "text-pairing", "text-animated", or none (the overview).
    std::optional<QString> openSection() const { return section_; }
    void openSectionView(const QString& section);
    void closeSectionView();
    QWidget* body() const { return body_; }
    QStringList shownSections() const;
    LibrarySection* shownSection(const QString& title) const;

    // The word an animated text's tile shows ("RISE" for letter-rise).
    static QString animatedPreviewWord(const QString& itemId);

private:
    void rebuild();
    QWidget* animatedGrid(const std::vector<const LibraryItem*>& items);

    LibraryPanelHooks hooks_;
    std::optional<QString> section_;
    ScrollArea* scroll_;
    QWidget* body_ = nullptr;
};

}  // namespace tovasco::ui
