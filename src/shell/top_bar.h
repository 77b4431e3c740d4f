#pragma once
// The 36 px bar across the top of the editor screen: the application menu on
// the left; Undo, Redo, Preview and Export on the right. Every control runs a
// command of the registry and shows that command's first key in its tooltip.

#include "base/signal.h"

#include <QWidget>
#include <vector>

namespace tovasco::ui {

class ApplicationMenu;
class Button;
class Editor;
class TooltipButton;

class TopBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    explicit TopBar(Editor& editor, QWidget* parent = nullptr);
    ~TopBar() override;

    ApplicationMenu* menu() const { return menu_; }
    TooltipButton* undo() const { return undo_; }
    TooltipButton* redo() const { return redo_; }
    TooltipButton* preview() const { return preview_; }
    TooltipButton* exportButton() const { return export_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void syncHistory();
    TooltipButton* commandButton(const QString& commandId, const QString& tooltip, bool withKey);
    Editor& editor_;
    ApplicationMenu* menu_;
    TooltipButton* undo_;
    TooltipButton* redo_;
    TooltipButton* preview_;
    TooltipButton* export_;
    std::vector<base::Connection> connections_;
};

}  // namespace tovasco::ui
