#pragma once
// Short notices that commands raise for the person (shown as toasts by the
// interface). Commands never show anything themselves. Each window has its
// own notices, so a command's notice shows in the window that ran it.

#include "base/signal.h"

#include <QString>
#include <functional>

namespace tovasco::model {

struct Notice {
    enum class Kind { Info, Success, Error };
    Kind kind = Kind::Info;
    QString title;
    QString description;
    QString actionLabel;
    std::function<void()> action;
};

class Notices {
public:
    void raise(const Notice& notice) { raised.emit(notice); }
    base::Signal<const Notice&> raised;
};

}  // namespace tovasco::model
