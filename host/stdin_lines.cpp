/*
 * Splits standard input into lines as the event loop reports data, and writes flushed lines to
 * standard output.
 */
#include "host/stdin_lines.h"

#include <cstdio>
#include <unistd.h>

namespace tovasco::host {

StdinLines::StdinLines(std::function<void(const QByteArray& line)> onLine)
    : notifier_(STDIN_FILENO, QSocketNotifier::Read), onLine_(std::move(onLine)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would otherwise fire
            // without pause.
            notifier_.setEnabled(false);
            return;
        }
        buffer_.append(chunk, static_cast<qsizetype>(n));
        qsizetype end;
        // One read may hold several lines or part of one; the unfinished rest stays in buffer_.
        while ((end = buffer_.indexOf('\n')) >= 0) {
            const QByteArray line = buffer_.left(end).trimmed();
            buffer_.remove(0, end + 1);
            onLine_(line);
        }
    });
}

void sayLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace tovasco::host
