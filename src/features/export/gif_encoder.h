#pragma once
// Animated GIF: output size, frame delays, the size estimate, and the encoder
// task that runs on a thread of its own, driven by start / frame / finish
// messages and answering encoded / done / error.

#include "document/records.h"
#include "features/export/export_engine.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tovasco::engine {

inline constexpr int maxGifEdge = 1080;
inline constexpr double maxGifDurationMs = 20000;
inline constexpr int minGifDelayMs = 20;
inline constexpr int gifFramesInFlight = 3;
inline constexpr int maxStillEdge = 4096;

ExportSize gifExportSize(const model::Canvas& canvas, int edge = 720);
double clampGifDurationMs(double ms);
std::vector<int> gifFrameDelays(double durationMs, int fps);
double gifBytesEstimate(ExportSize size, int frames);
ExportSize stillExportSize(const model::Canvas& canvas, double scale);

struct GifRequest {
    enum class Type { Start, Frame, Finish };
    Type type = Type::Start;
    int width = 0;    // start
    int height = 0;   // start
    bool loop = true; // start
    int index = 0;    // frame
    std::vector<std::uint8_t> rgba;  // frame: width x height x 4, rows top to bottom
    int delayMs = 0;  // frame
};

struct GifReply {
    enum class Type { Encoded, Done, Error };
    Type type = Type::Encoded;
    int index = 0;     // encoded
    QByteArray bytes;  // done
    QString message;   // error
};

// The encoder itself, one message at a time (used by the task, and directly
// by tests).
class GifEncoderState {
public:
    GifEncoderState();
    ~GifEncoderState();
    GifEncoderState(const GifEncoderState&) = delete;
    GifEncoderState& operator=(const GifEncoderState&) = delete;
    GifReply handle(GifRequest request);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs a GifEncoderState on its own thread. Replies are delivered on that
// thread. Destroying the task (or terminate()) drops queued messages and
// stops the thread.
class GifEncoderTask {
public:
    explicit GifEncoderTask(std::function<void(GifReply)> onReply);
    ~GifEncoderTask();
    GifEncoderTask(const GifEncoderTask&) = delete;
    GifEncoderTask& operator=(const GifEncoderTask&) = delete;
    void post(GifRequest request);
    void terminate();

private:
    void run();
    std::function<void(GifReply)> onReply_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<GifRequest> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tovasco::engine
