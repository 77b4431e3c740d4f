#pragma once
// The icon browser: a style switch (outline or filled), a search field, a
// category list and a grid of icon tiles. Used by the Elements tab and by the
// icon layer's inspector. The icon sets load in the background on first need;
// the browser shows a loading state until its style's data are there and
// redraws whenever a set finishes loading.

#include "shell/primitives/button.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QSpacerItem;
class QVBoxLayout;

namespace tovasco::ui {

class Input;
class ScrollArea;
class Select;
class ToggleGroup;

// What a tile is made from: the icon's name ("ArrowUpRight"), its style
// ("outline" or "fill"), its readable label and its SVG text in the current
// text colour (stroke width 2).
struct IconTileInfo {
    QString name;
    QString style;
    QString label;
    QString markup;
};

// Makes one tile of the grid; the browser owns the widget it returns.
using IconTileMaker = std::function<QWidget*(const IconTileInfo&)>;

struct IconBrowserOptions {
    QString initialStyle = QStringLiteral("outline");
    int columns = 4;  // 6 when 6, else 4
    IconTileMaker tileMaker;  // none: IconTile
    bool autofocus = false;   // focus the search field when first shown
};

// The default tile: a flat (ghost) button with the icon's picture, its label as
// tooltip and accessible name. Clicking it sends picked.
class IconTile : public Button {
    Q_OBJECT
public:
    explicit IconTile(const IconTileInfo& info, QWidget* parent = nullptr);
    QString name() const { return name_; }
    QString iconStyle() const { return style_; }

Q_SIGNALS:
    void picked(const QString& name, const QString& style);

private:
    QString name_;
    QString style_;
};

class IconBrowser : public QWidget {
    Q_OBJECT
public:
    // Most icons the grid shows at once.
    static constexpr int resultLimit = 240;

    explicit IconBrowser(IconBrowserOptions options = {}, QWidget* parent = nullptr);
    ~IconBrowser() override;

    QString iconStyle() const { return style_; }
    // "all" or a category id of the current style.
    QString category() const { return category_; }
    QString searchText() const { return search_; }
    int columns() const { return columns_; }

    // A new style resets the category to "all".
    void setIconStyle(const QString& style);
    void setCategory(const QString& category);
    void setSearchText(const QString& text);

    // The style's data have loaded.
    bool isReady() const;
    // Names of the icons in the grid, in order.
    QStringList shownIcons() const { return shown_; }

    ToggleGroup* styleToggle() const { return styleToggle_; }
    Input* searchField() const { return searchField_; }
    Select* categorySelect() const { return categorySelect_; }
    QWidget* grid() const { return grid_; }
    // The loading row (spinner and text), the empty or hint text.
    QWidget* loadingRow() const { return loadingRow_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* hintLabel() const { return hint_; }

    // Redraws from the current state and the loaded data.
    void refresh();
    void clearTiles();

Q_SIGNALS:
    // A default tile was clicked.
    void picked(const QString& name, const QString& style);

protected:
    void showEvent(QShowEvent* event) override;
    // A new palette (theme switch) redraws the tiles in the new text colour.
    void changeEvent(QEvent* event) override;

private:
    void startLoads();
    void fillCategories();
    QWidget* makeTile(const IconTileInfo& info);
    void setGridShown(bool shown);

    QString style_;
    QString category_ = QStringLiteral("all");
    QString search_;
    int columns_;
    IconTileMaker tileMaker_;
    bool autofocus_;
    bool focused_ = false;
    bool built_ = false;
    bool redrawPending_ = false;
    std::function<void()> removeListener_;
    QStringList shown_;
    QString builtKey_;  // what the tiles were made for: style, colour, columns, names
    QString categoriesStyle_;
    int categoriesCount_ = -1;

    ToggleGroup* styleToggle_;
    Input* searchField_;
    Select* categorySelect_;
    QWidget* loadingRow_;
    QProgressBar* spinner_;
    QLabel* message_;
    QLabel* hint_;
    QVBoxLayout* root_;
    ScrollArea* scroll_;
    QSpacerItem* filler_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
};

}  // namespace tovasco::ui
