#pragma once
// Standard input read line by line from the event loop, and lines written to
// standard output at once: the channel of the test hooks.

#include <QByteArray>
#include <QSocketNotifier>
#include <functional>

namespace tovasco::host {

class StdinLines {
public:
    // `onLine` gets each line without its end and surrounding blanks; at the
    // end of input reading stops.
    explicit StdinLines(std::function<void(const QByteArray& line)> onLine);

private:
    QSocketNotifier notifier_;
    QByteArray buffer_;
    std::function<void(const QByteArray&)> onLine_;
};

void sayLine(const QByteArray& line);

}  // namespace tovasco::host
