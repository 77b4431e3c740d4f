#pragma once

// The two windows: the frameless splash card and the editor's main window.

#include "host/config.h"
#include "host/window_control.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>

namespace tovasco::host {

// The progress stripe of the splash card at `elapsedMs`: 40 % of the bar,
// sliding from -100 % to +260 % of its own width every 1.2 s; with reduced
// motion it stands still over the whole bar at 60 % opacity.
struct SplashStripe {
    QRectF rect;
    double opacity = 1;
};
SplashStripe splashStripe(const QRectF& bar, double elapsedMs, bool reducedMotion);

class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const WindowConfig& config, QWidget* parent = nullptr);
    QString step() const { return step_; }
    // The desktop asks for fewer animations: the stripe stands still.
    void setReducedMotion(bool reduced);
    bool reducedMotion() const { return reducedMotion_; }

public Q_SLOTS:
    void setStep(const QString& text);

Q_SIGNALS:
    // Two frames after the window first painted: it has been seen.
    void firstShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString step_ = QStringLiteral("Starting…");  // until the editor sends its first step
    bool painted_ = false;
    bool reducedMotion_ = false;
    QTimer* frames_ = nullptr;
    QElapsedTimer phase_;
    QSvgRenderer mark_{QStringLiteral(":/tovasco/motion-icon.svg")};  // read once, drawn every frame
};

class EditorWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(const WindowConfig& config, QWidget* parent = nullptr);
    bool wasShown() const { return wasShown_; }

Q_SIGNALS:
    // The window was hidden (or closed) after it had been shown.
    void hidden();
    // A close went through: nothing (such as the question about unsaved
    // changes) refused it. Also while the window is hidden or the splash is up.
    void closed();
    // The window was minimised.
    void minimized();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool wasShown_ = false;
};

// Centres a window on the primary screen.
void centerOnScreen(QWidget& window);
// Sets a window's title as written: Qt would take a "[*]" in a project's name
// for its unsaved-changes mark and drop it.
void setTitleAsWritten(QWidget& window, const QString& title);

// The host's window operations on the real windows.
class WidgetWindows final : public WindowControl {
public:
    void setMain(EditorWindow* window) { main_ = window; }
    void setSplash(SplashWindow* window) { splash_ = window; }
    EditorWindow* main() const { return main_; }
    SplashWindow* splash() const { return splash_; }

    bool exists(const QString& label) const override { return widget(label) != nullptr; }
    std::optional<bool> isVisible(const QString& label) const override;
    bool unminimize(const QString& label) override;
    bool show(const QString& label) override;
    bool focus(const QString& label) override;
    bool close(const QString& label) override;
    bool hide(const QString& label);
    bool setTitle(const QString& label, const QString& title);
    bool setSize(const QString& label, const QSize& size);

private:
    QWidget* widget(const QString& label) const;
    QPointer<EditorWindow> main_;
    QPointer<SplashWindow> splash_;
};

}  // namespace tovasco::host
