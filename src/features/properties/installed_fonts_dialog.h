#pragma once
// "Add an installed font": the families installed on the computer, searched
// by name, at most 150 shown at once. Choosing one copies up to four of its
// faces into the project; while that runs every row is disabled and the
// dialog can't be closed.

#include "media/installed_fonts.h"
#include "shell/primitives/dialog.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tovasco::engine {
class AssetStore;
}

namespace tovasco::ui {
class ToastStore;
}

namespace tovasco::ui::properties {

class InstalledFontsDialog final : public DialogContent {
    Q_OBJECT
public:
    InstalledFontsDialog(engine::AssetStore& assets, ToastStore& toasts, QWidget* parent = nullptr);
    ~InstalledFontsDialog() override;

    // Families: the dialog opens with them; nothing: it closes.
    void setFamilies(std::optional<std::vector<engine::InstalledFamily>> families);
    bool holdsFamilies() const { return families_.has_value(); }

    // The family the text should use, after an addition that worked.
    std::function<void(const QString&)> onAdded;
    // The dialog opened or closed.
    std::function<void(bool)> onOpenChange;
    // What choosing a family runs, off the window's thread, on a store of its
    // own that holds the project's font records (addInstalledFamily unless
    // replaced). The fonts it adds join the project's store afterwards.
    std::function<engine::InstalledFamilyResult(const engine::InstalledFamily&, engine::AssetStore&)> addFamily;

    // Runs the addition of the family with this name (as a click on its row does).
    void choose(const QString& family);
    // The family being added, or nothing.
    const std::optional<QString>& adding() const { return adding_; }

    QLineEdit* searchBox() const { return search_; }
    QScrollArea* list() const { return scroll_; }

Q_SIGNALS:
    // An addition ended, whatever its outcome.
    void addFinished();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();
    void refreshRows();
    void finishAdding(const QString& family, engine::AssetStore& staging, size_t records,
                      const std::optional<engine::InstalledFamilyResult>& result, const QString& error);

    engine::AssetStore& assets_;
    ToastStore& toasts_;
    std::optional<std::vector<engine::InstalledFamily>> families_;
    std::optional<QString> adding_;
    QLineEdit* search_;
    QScrollArea* scroll_;
    QWidget* rows_;
    QVBoxLayout* rowsBox_;
    QLabel* empty_;
    QLabel* note_;
};

}  // namespace tovasco::ui::properties
