#pragma once

// A test hook, on only when the environment variable TOVASCO_HOST_PROBE is
// set: the program reports its windows and hand-overs as lines on standard
// output and takes a few commands as lines on standard input (see host/README.md).

#include <QObject>
#include "host/stdin_lines.h"

#include <memory>

namespace tovasco::host {

class Application;

class Probe final : public QObject {
    Q_OBJECT
public:
    explicit Probe(Application& app);
    ~Probe() override;
    void ready();

private:
    void say(const QByteArray& line);
    void report();
    void command(const QByteArray& line);
    Application& app_;
    std::unique_ptr<StdinLines> input_;
};

}  // namespace tovasco::host
