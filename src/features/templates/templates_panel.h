#pragma once
// The Templates tab of the left panel: the ready-made designs that fit the
// canvas (or all of them), narrowed by category chips and search words, as
// a grid of tiles; clicking a tile adds the template's frames after the
// active frame as one step.

#include "base/signal.h"
#include "features/library/library_tiles.h"
#include "files/templates.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QLabel;
class QTimer;
class QVBoxLayout;

namespace tovasco::engine {
class EditorContext;
}

namespace tovasco::ui {

class Input;
class ScrollArea;
class ToastStore;
class ToggleGroup;

// Where the panel reads the templates from. Each may run off the window's
// thread; an empty answer means the file isn't there.
struct TemplateSources {
    // The index as JSON text.
    std::function<std::optional<QByteArray>()> index;
    // A template's project file and its thumbnail, by template id.
    std::function<std::optional<QByteArray>(const QString& id)> file;
    std::function<QImage(const QString& id)> thumbnail;
};
// The index compiled into the program, the files ":/templates/<id>.tovmo" and
// the thumbnails ":/templates/<id>.png".
TemplateSources shippedTemplateSources();

// One template as a button "Add " + name.
class TemplateTile : public TileButton {
    Q_OBJECT
public:
    TemplateTile(engine::TemplateEntry entry, QWidget* parent = nullptr);
    const engine::TemplateEntry& entry() const { return entry_; }

    void setThumbnail(const QImage& picture);
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // Adding this template right now (the hint turns into a spinner).
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // The last try failed: a red border and "Couldn't add, click to retry".
    void setFailed(bool failed);
    bool failed() const { return failed_; }
    void setSizeBadge(bool shown);
    bool showsSizeBadge() const { return sizeBadge_; }
    // The line under the name.
    QString caption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    engine::TemplateEntry entry_;
    QImage thumbnail_;
    bool busy_ = false;
    bool failed_ = false;
    bool sizeBadge_ = false;
    QTimer* spin_ = nullptr;
    int spinStep_ = 0;
};

class TemplatesPanel : public QWidget {
    Q_OBJECT
public:
    TemplatesPanel(engine::EditorContext& context, ToastStore& toasts,
                   TemplateSources sources = shippedTemplateSources(), QWidget* parent = nullptr);
    ~TemplatesPanel() override;

    // Reads the index once (the first time the tab shows).
    void loadIndex();
    bool loading() const { return loading_; }
    const std::vector<engine::TemplateEntry>& index() const { return index_; }

    void setSearchText(const QString& text);
    // "this" or "all".
    void setSizeFilter(const QString& filter);
    // "all" or a category.
    void setCategory(const QString& category);
    QString sizeFilter() const { return sizeFilter_; }
    QString category() const { return category_; }

    // Adds the template's frames (only while no other is being added).
    void addTemplate(const QString& id);
    std::optional<QString> addingId() const { return adding_; }
    QSet<QString> failedIds() const { return failed_; }

    Input* searchField() const { return search_; }
    ToggleGroup* sizeToggle() const { return sizeToggle_; }
    // The group "Template category" of chips, or null while it is hidden.
    QWidget* categoryChips() const;
    // The chip of a value ("all" or a category), or null.
    QAbstractButton* categoryChip(const QString& value) const;
    // What the list says instead of tiles ("Loading templates…", "No templates match."), or null.
    QLabel* listMessage() const { return message_; }
    QList<TemplateTile*> tiles() const;
    TemplateTile* tile(const QString& id) const;

Q_SIGNALS:
    // An addition finished, well or not.
    void addFinished(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildChips(const QStringList& offered, const QString& chosen);
    void requestThumbnails();
    void finishAdding(const QString& id, const std::optional<QByteArray>& bytes);

    engine::EditorContext& context_;
    ToastStore& toasts_;
    TemplateSources sources_;
    std::vector<engine::TemplateEntry> index_;
    bool indexRead_ = false;
    bool loading_ = false;
    QString searchText_;
    QString sizeFilter_ = QStringLiteral("this");
    QString category_ = QStringLiteral("all");
    QSet<QString> failed_;
    std::optional<QString> adding_;
    model::Canvas canvas_;

    Input* search_;
    ToggleGroup* sizeToggle_;
    QWidget* chipsRow_;
    QVBoxLayout* chipsBox_;
    QPointer<QWidget> chips_;
    QStringList chipValues_;
    ScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QLabel* message_ = nullptr;
    std::vector<QPointer<TemplateTile>> tiles_;
    std::map<QString, QImage> thumbnails_;
    QSet<QString> requested_;
};

}  // namespace tovasco::ui
