#pragma once
// Short notices that commands raise for the person (shown as toasts by the
// interface). Commands never show anything themselves.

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

base::Signal<const Notice&>& noticeRaised();
void raiseNotice(Notice notice);

}  // namespace tovasco::model
