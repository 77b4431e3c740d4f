#pragma once
// The editor window's content: the root (editor screen, prompt dialogs,
// app dialogs, toaster, project-file drop) and the editor screen with its
// resizable panel groups. Panels that later parts of the editor fill are
// named placeholders for now.

#include "base/signal.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tovasco::ui {

class AppDialogs;
class Editor;
class PromptDialogs;
class UngroupConfirmDialog;
class ResizablePanelGroup;
class TooltipProvider;
class TopBar;

// An empty panel that names what will go there.
class PanelPlaceholder final : public QWidget {
    Q_OBJECT
public:
    PanelPlaceholder(const QString& id, const QString& name, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

// The three panel groups, with their stored sizes and limits.
class EditorLayout final : public QWidget {
    Q_OBJECT
public:
    EditorLayout(Editor& editor, QWidget* parent = nullptr);
    // "editor-main", "editor-work" or "editor-design".
    ResizablePanelGroup* group(const QString& id) const;
    QWidget* panel(const QString& id) const;

private:
    Editor& editor_;
    std::vector<std::pair<QString, ResizablePanelGroup*>> groups_;
    std::vector<std::pair<QString, QWidget*>> panels_;
};

// The editor screen: the top bar over the navigation rail and the layout;
// made anew for every new project and every layout reset.
class EditorRoot final : public QWidget {
    Q_OBJECT
public:
    EditorRoot(Editor& editor, QWidget* parent = nullptr);
    ~EditorRoot() override;
    EditorLayout* layoutView() const { return layout_; }
    TopBar* topBar() const { return topBar_; }

private:
    void rebuildLayout();
    Editor& editor_;
    TopBar* topBar_;
    QVBoxLayout* column_;
    QWidget* rail_;
    EditorLayout* layout_ = nullptr;
    base::Connection layoutVersion_;
};

// The toasts at the bottom centre of the window.
class Toaster final : public QWidget {
    Q_OBJECT
public:
    Toaster(Editor& editor, QWidget* parent);
    ~Toaster() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();
    Editor& editor_;
    QVBoxLayout* stack_;
    base::Connection subscription_;
    std::vector<int> timed_;
};

// The window's content.
class AppRoot final : public QWidget {
    Q_OBJECT
public:
    AppRoot(Editor& editor, QWidget* parent = nullptr);
    ~AppRoot() override;
    EditorRoot* editorRoot() const { return root_; }
    AppDialogs* dialogs() const { return dialogs_; }
    PromptDialogs* prompts() const { return prompts_; }
    UngroupConfirmDialog* ungroupConfirm() const { return ungroup_; }
    Toaster* toaster() const { return toaster_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remount();
    void applyTheme();
    Editor& editor_;
    QVBoxLayout* box_;
    QPointer<EditorRoot> root_;
    AppDialogs* dialogs_ = nullptr;
    PromptDialogs* prompts_ = nullptr;
    UngroupConfirmDialog* ungroup_ = nullptr;
    Toaster* toaster_ = nullptr;
    TooltipProvider* tooltips_ = nullptr;
    std::vector<base::Connection> connections_;
};

// The first ".tovmo" file (any letter case) among dropped local files, or "".
QString firstProjectFile(const QList<QUrl>& urls);

}  // namespace tovasco::ui
