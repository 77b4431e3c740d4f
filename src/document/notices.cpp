/*
 * Sends raised notices through one signal that is created on first use.
 */
#include "document/notices.h"

namespace tovasco::model {

base::Signal<const Notice&>& noticeRaised() {
    static base::Signal<const Notice&> signal;
    return signal;
}

void raiseNotice(Notice notice) { noticeRaised().emit(notice); }

}  // namespace tovasco::model
