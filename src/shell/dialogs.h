#pragma once
// The editor's own app dialogs (Preferences, About, Open-source licenses)
// and the prompt dialogs that show the pending question of the prompt store.

#include "base/signal.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/panels.h"

#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace tovasco::ui {

class Editor;
class ImportCaptionsDialog;
class KeyboardShortcutsDialog;
class Select;
class ToggleGroup;
class Button;

// A text field for one number: shows the stored value, takes typed text, and
// on Enter or leaving the field commits the parsed number (limited to its
// range, rounded when whole) or shows the stored value again.
class NumberField : public Input {
    Q_OBJECT
public:
    NumberField(const QString& accessibleName, double lo, double hi, bool whole, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    std::function<void(double)> onCommit;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit();
    double lo_, hi_;
    bool whole_;
    double value_ = 0;
};

class PreferencesDialog final : public DialogContent {
    Q_OBJECT
public:
    PreferencesDialog(Editor& editor, QWidget* parent = nullptr);
    ~PreferencesDialog() override;
    // Shows the stored values.
    void refresh();

private:
    Editor& editor_;
    ToggleGroup* theme_;
    ToggleGroup* launch_;
    Select* size_;
    QWidget* customRow_;
    NumberField* width_;
    NumberField* height_;
    NumberField* frameSeconds_;
    Select* autosave_;
    QWidget* exportRow_;
    QLabel* exportHint_;
    Button* exportReset_;
    std::vector<base::Connection> subscriptions_;
};

class AboutDialog final : public DialogContent {
    Q_OBJECT
public:
    AboutDialog(Editor& editor, QWidget* parent = nullptr);
    void refresh();

private:
    Editor& editor_;
};

inline constexpr const char* kNoticesResource = ":/tovasco/THIRD_PARTY_NOTICES.txt";

class LicensesDialog final : public DialogContent {
    Q_OBJECT
public:
    explicit LicensesDialog(QWidget* parent = nullptr);
    // Where the notices are read from (tests point it elsewhere).
    void setSource(const QString& path) { source_ = path; }
    // Reads the notices again (each time the dialog opens).
    void load();
    QString shownText() const;

private:
    QString source_ = kNoticesResource;
    QLabel* status_;
    QPlainTextEdit* text_;
};

// Shows the pending prompt and sends the answer back.
class PromptDialogs final : public QObject {
    Q_OBJECT
public:
    PromptDialogs(Editor& editor, QWidget* window);
    ~PromptDialogs() override;
    DialogContent* current() const { return dialog_; }

private:
    void sync();
    void answer(const std::optional<QString>& answer);
    Editor& editor_;
    QPointer<QWidget> window_;
    QPointer<DialogContent> dialog_;
    std::optional<QString> answer_;
    bool answering_ = false;
    base::Connection subscription_;
};

// One instance of each of the editor's app dialogs, bound to the dialog store.
class AppDialogs final : public QObject {
    Q_OBJECT
public:
    AppDialogs(Editor& editor, QWidget* window);
    ~AppDialogs() override;
    PreferencesDialog* preferences() const { return preferences_; }
    AboutDialog* about() const { return about_; }
    LicensesDialog* licenses() const { return licenses_; }
    KeyboardShortcutsDialog* shortcuts() const;
    ImportCaptionsDialog* captions() const;

private:
    void sync();
    Editor& editor_;
    QPointer<KeyboardShortcutsDialog> shortcuts_;
    QPointer<PreferencesDialog> preferences_;
    QPointer<AboutDialog> about_;
    QPointer<LicensesDialog> licenses_;
    QPointer<ImportCaptionsDialog> captions_;
    // Each dialog with the id of its flag in the dialog store.
    std::vector<std::pair<QPointer<QDialog>, QString>> bound_;
    base::Connection subscription_;
};

}  // namespace tovasco::ui
