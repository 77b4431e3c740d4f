#pragma once
// The Brand tab of the left panel: the brand kit's colours, fonts and logos,
// kept outside any project. A colour paints the selection, a font goes to
// the selected text layers, a logo becomes an image layer; fonts and logos
// are copied into the project when used.

#include "base/signal.h"
#include "files/brand_kit.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tovasco::engine {
class EditorContext;
}

namespace tovasco::ui {

class Button;
class ScrollArea;
class Tooltip;
class ToastStore;
namespace properties {
class ColorField;
}

class BrandKitPanel : public QWidget {
    Q_OBJECT
public:
    BrandKitPanel(engine::EditorContext& context, ToastStore& toasts, QWidget* parent = nullptr);
    ~BrandKitPanel() override;

    // What "Add font" and "Add logo" ask; QFileDialog unless replaced (tests do).
    std::function<std::optional<QString>()> pickFontFile;
    std::function<std::optional<QString>()> pickLogoFile;
    // What the choosers do with the file picked.
    void addFontFile(const QString& path);
    void addLogoFile(const QString& path);

    void addColor(const QString& text);
    void useColor(const QString& color);
    void removeColor(const QString& color);
    void useFont(const QString& id);
    void removeFont(const QString& id);
    void useLogo(const QString& id);
    void removeLogo(const QString& id);

    // Reads the kit (once) and shows it.
    void load();

    // The section titled "Brand colors", "Brand fonts" or "Brand logos".
    QWidget* section(const QString& title) const;
    QLabel* heading(const QString& title) const;
    properties::ColorField* newColorField() const { return newColor_; }
    // What a colour's swatch tooltip says now.
    QString colorHint(const QString& color) const;
    // The logo pictures decoded so far, by logo id.
    bool hasLogoPicture(const QString& id) const { return logoPictures_.count(id) > 0; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildColors();
    QWidget* buildSuggestions();
    QWidget* buildFonts();
    QWidget* buildLogos();
    void refreshSuggestions();
    void refreshHints();
    void decodeLogos();
    bool somethingSelected() const;
    // Runs a change of the kit; a refusal or a failed write shows `title`.
    bool change(const QString& title, const std::function<void()>& run);
    // Reads the chosen file (no more than `limit` bytes) and hands it to `add`
    // as a change titled `title`.
    void addChosenFile(const QString& path, qint64 limit, const QString& title,
                       const std::function<void(const engine::MediaFile&)>& add);

    engine::EditorContext& context_;
    engine::BrandKitStore& kit_;
    ToastStore& toasts_;
    ScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QVBoxLayout* suggestionsBox_ = nullptr;
    QWidget* suggestions_ = nullptr;
    QStringList shownSuggestions_;
    bool suggestionsStale_ = false;
    properties::ColorField* newColor_ = nullptr;
    QString newColorValue_ = QStringLiteral("#7c3aed");
    std::vector<std::pair<QString, QPointer<Tooltip>>> hints_;  // colour, its swatch's tooltip
    std::map<QString, QImage> logoPictures_;
    std::vector<QString> decoding_;
    std::vector<base::Connection> subscriptions_;
};

}  // namespace tovasco::ui
