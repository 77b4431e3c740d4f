#pragma once

// The host's view of its two windows, "main" and "splash". Every operation may
// fail (the window is gone); failures are ignored by the callers.

#include <QString>

#include <optional>

namespace tovasco::host {

inline const QString kMainLabel = QStringLiteral("main");
inline const QString kSplashLabel = QStringLiteral("splash");

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual bool exists(const QString& label) const = 0;
    // None when the window is gone.
    virtual std::optional<bool> isVisible(const QString& label) const = 0;
    virtual bool unminimize(const QString& label) = 0;
    virtual bool show(const QString& label) = 0;
    virtual bool focus(const QString& label) = 0;
    // Closing destroys the window; a second close fails.
    virtual bool close(const QString& label) = 0;
};

}  // namespace tovasco::host
