/*
 * Advances playback time with display frames and keeps the editor's clocks in step with the
 * project. A playing clock asks its scheduler for one callback, adds the time passed since the
 * last timestamp, publishes the new state and asks again while it still plays. After construction
 * a clock changes its state only through set(), so listeners hear of each real change. The scope
 * binding turns store changes into a timeline and hands it to the scope sync, which adjusts the
 * main clock and reports the frame shown when project playback stops. The transition preview runs
 * a second clock over a short window of project time and gives way when the main clock starts.
 */
#include "render/playback_clock.h"

#include "animation/timeline.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tovasco::engine {

// ---------------------------------------------------------------- timer frames

TimerFrameScheduler::TimerFrameScheduler(QObject* parent, int intervalMs) : QObject(parent) {
    // Started once and never restarted, so nowMs() and the timestamps given to callbacks share one
    // origin and can be subtracted.
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    // Single shot, so the timer runs only while a frame is wanted; requestFrame() starts it again.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

// The first request starts the timer and later ones join the same tick, so a callback waits at
// most about one interval. Ids count up from 1 and are not reused.
int TimerFrameScheduler::requestFrame(std::function<void(double)> callback) {
    const int id = ++nextId_;
    pending_.emplace(id, std::move(callback));
    if (!timer_.isActive()) timer_.start();
    return id;
}

// An id that has already fired or was never given erases nothing. Stopping the timer with the last
// request keeps an idle editor from waking up.
void TimerFrameScheduler::cancelFrame(int id) {
    pending_.erase(id);
    if (pending_.empty()) timer_.stop();
}

// Nanoseconds keep the fraction of a millisecond: 16,700,000 ns gives 16.7, so rounding does not
// pile up over many frames.
double TimerFrameScheduler::nowMs() const { return double(clock_.nsecsElapsed()) / 1e6; }

void TimerFrameScheduler::tick() {
    // Callbacks may request the next frame; those wait for the next tick.
    auto due = std::move(pending_);
    // A moved-from map is valid but not guaranteed to be empty; clearing it makes sure that it
    // holds only requests made by the callbacks below.
    pending_.clear();
    // Read once for the whole batch, so clocks that share a tick advance to the same instant.
    const double now = nowMs();
    for (auto& [id, callback] : due) callback(now);
    if (!pending_.empty() && !timer_.isActive()) timer_.start();
}

FrameScheduler& defaultFrameScheduler() {
    // Owned by the application object, so its timer goes away with the event loop.
    static TimerFrameScheduler* scheduler = new TimerFrameScheduler(QCoreApplication::instance());
    return *scheduler;
}

// ---------------------------------------------------------------- the clock

PlaybackClock::PlaybackClock(FrameScheduler& scheduler, PlaybackClockInit initial)
    : scheduler_(scheduler), initial_(initial), state_(initialState()) {}

// The pending callback captures this, so it has to be withdrawn before the clock goes away.
PlaybackClock::~PlaybackClock() { cancel(); }

// Fields left unset keep the defaults of the state struct. With only loop and scope given, as for
// the transition preview, the clock starts at 0 ms with a duration of 3000 ms.
PlaybackClockState PlaybackClock::initialState() const {
    PlaybackClockState s;
    if (initial_.timeMs) s.timeMs = *initial_.timeMs;
    if (initial_.playing) s.playing = *initial_.playing;
    if (initial_.loop) s.loop = *initial_.loop;
    if (initial_.durationMs) s.durationMs = *initial_.durationMs;
    if (initial_.scope) s.scope = *initial_.scope;
    return s;
}

void PlaybackClock::set(const PlaybackClockState& next) {
    // An equal state is not announced: pausing a paused clock or seeking to the current time tells
    // nobody.
    if (next == state_) return;
    // Copied before the overwrite, because listeners get both states; state() already returns the
    // new one while they run.
    const PlaybackClockState previous = state_;
    state_ = next;
    changed.emit(state_, previous);
}

// Keeps at most one request outstanding. Without the cancel, calling it twice would leave two
// callbacks that each ask for another frame.
void PlaybackClock::request() {
    cancel();
    pending_ = scheduler_.requestFrame([this](double t) {
        // The id is spent once the callback runs. It is dropped first because onFrame() may store
        // a new one through request().
        pending_.reset();
        onFrame(t);
    });
}

void PlaybackClock::cancel() {
    if (pending_) scheduler_.cancelFrame(*pending_);
    pending_.reset();
}

void PlaybackClock::onFrame(double t) {
    // A listener may pause the clock while play() announces its change, before play() requests a
    // frame. That frame then ends here.
    if (!state_.playing) return;
    // A seek() during a tick sets lastTimestamp_ later than the tick's own timestamp; the floor of
    // 0 keeps time from running backwards.
    const double elapsed = std::max(0.0, t - lastTimestamp_);
    lastTimestamp_ = t;
    PlaybackClockState next = state_;
    double time = state_.timeMs + elapsed;
    if (time >= state_.durationMs) {
        // The duration check keeps fmod from dividing by zero; a looping clock without length
        // stops in the other branch.
        if (state_.loop && state_.durationMs > 0) {
            // Carries the overshoot into the next round: 2990 + 16 = 3006 in a 3000 ms loop
            // continues at 6. A stall longer than several rounds also lands inside the range.
            next.timeMs = std::fmod(time, state_.durationMs);
            set(next);
            // Reads state_ rather than next, since a listener may have paused the clock during
            // set().
            if (state_.playing) request();
        } else {
            // Resting exactly on the duration lets play() recognise a finished playback and rewind
            // it.
            next.timeMs = state_.durationMs;
            next.playing = false;
            set(next);
        }
        return;
    }
    next.timeMs = time;
    set(next);
    if (state_.playing) request();
}

void PlaybackClock::play() {
    if (state_.playing) return;
    PlaybackClockState next = state_;
    next.playing = true;
    // Play at the end starts over: 3000 of 3000 becomes 0, while 1200 of 3000 resumes at 1200.
    if (next.timeMs >= next.durationMs) next.timeMs = 0;
    // The baseline is taken now, so the time spent paused is not added by the first frame.
    lastTimestamp_ = scheduler_.nowMs();
    set(next);
    request();
}

void PlaybackClock::pause() {
    cancel();
    PlaybackClockState next = state_;
    next.playing = false;
    set(next);
}

void PlaybackClock::toggle() {
    if (state_.playing)
        pause();
    else
        play();
}

void PlaybackClock::seek(double ms) {
    PlaybackClockState next = state_;
    // NaN is replaced before the clamp, which would let it through because its comparisons are all
    // false. With a duration of 3000, 5000 becomes 3000 and -20 becomes 0.
    next.timeMs = std::clamp(std::isnan(ms) ? 0.0 : ms, 0.0, state_.durationMs);
    // While playing, the next frame then adds only the time that passed after the seek.
    lastTimestamp_ = scheduler_.nowMs();
    set(next);
}

void PlaybackClock::setLoop(bool loop) {
    PlaybackClockState next = state_;
    next.loop = loop;
    set(next);
}

// Shortening pulls the time back with it: at 2500 ms a new duration of 2000 gives time 2000.
// Playback goes on if it was running.
void PlaybackClock::setDuration(double ms) {
    PlaybackClockState next = state_;
    next.durationMs = std::max(0.0, ms);
    next.timeMs = std::min(next.timeMs, next.durationMs);
    set(next);
}

// Scope, duration and time change in one announcement, so listeners never see a new scope with the
// old duration. Playback stops, and the time is clamped to the new duration, not the previous one.
void PlaybackClock::setScope(PlaybackScope scope, double durationMs, double timeMs) {
    cancel();
    PlaybackClockState next = state_;
    next.scope = scope;
    next.playing = false;
    next.durationMs = std::max(0.0, durationMs);
    next.timeMs = std::clamp(timeMs, 0.0, next.durationMs);
    set(next);
}

// Unlike pause(), this rewinds to 0; loop, duration and scope stay as they are.
void PlaybackClock::stop() {
    cancel();
    PlaybackClockState next = state_;
    next.playing = false;
    next.timeMs = 0;
    set(next);
}

void PlaybackClock::reset() {
    cancel();
    set(initialState());
}

void PlaybackClock::dispose() { pause(); }

// ---------------------------------------------------------------- project time

double toProjectTime(const PlaybackClockState& clock, double activeFrameStartMs) {
    // In frame scope, 500 ms into a frame that starts at 3000 is project time 3500.
    return clock.scope == PlaybackScope::Project ? clock.timeMs : activeFrameStartMs + clock.timeMs;
}

// The spans are worked out once and shared by the functions. Without a project the functions stay
// empty and frameCount is 0, so callers must check an index against frameCount before calling
// them.
PlaybackTimeline playbackTimeline(const model::ProjectPtr& project) {
    PlaybackTimeline t;
    if (!project) return t;
    auto spans = std::make_shared<const std::vector<model::FrameSpan>>(model::frameSpans(*project));
    auto valid = [spans](int i) { return i >= 0 && i < int(spans->size()); };
    t.frameCount = int(spans->size());
    t.projectDurationMs = model::projectDurationMs(*project);
    t.frameStartMs = [spans, valid](int i) { return valid(i) ? (*spans)[size_t(i)].startMs : 0.0; };
    t.frameDurationMs = [spans, valid](int i) { return valid(i) ? (*spans)[size_t(i)].frame->durationMs : 0.0; };
    t.frameOutMs = [spans, valid](int i) { return valid(i) ? (*spans)[size_t(i)].outMs : 0.0; };
    t.frameLocalTimeMs = [project](int i, double ms) { return model::frameLocalTimeMs(*project, i, ms); };
    // Becomes -1 when no frame is found, which the scope sync rejects.
    t.displayFrameIndexAt = [project](double ms) { return model::displayFrameIndexAt(*project, ms).value_or(-1); };
    return t;
}

double playheadProjectTimeMs(const PlaybackClockState& clock, const model::Project& project, int activeFrameIndex) {
    if (clock.scope == PlaybackScope::Project) return clock.timeMs;
    // An index of -1, meaning no active frame, is treated as frame 0.
    return model::frameStartMs(project, std::max(0, activeFrameIndex)) + clock.timeMs;
}

// ---------------------------------------------------------------- scope of the main clock

PlaybackScopeSync::PlaybackScopeSync(PlaybackClock& clock, std::function<void(int)> setActiveFrame)
    : clock_(clock), setActiveFrame_(std::move(setActiveFrame)) {
    // Acts only on the step from playing to stopped in project scope. Moving the playhead of a
    // paused clock has before.playing false and leaves the active frame alone.
    connection_ = clock_.changed.connect([this](const PlaybackClockState& now, const PlaybackClockState& before) {
        // A project playback that stops makes the frame shown then active.
        if (now.scope != PlaybackScope::Project || !before.playing || now.playing) return;
        if (!timeline_.displayFrameIndexAt || timeline_.frameCount == 0) return;
        const int shown = timeline_.displayFrameIndexAt(now.timeMs);
        if (activeFrame_ && shown == *activeFrame_) return;
        if (shown >= 0 && shown < timeline_.frameCount && setActiveFrame_) setActiveFrame_(shown);
    });
}

// The wanted values remember what the last call asked for, so an update with nothing new leaves
// the clock alone. Scope goes first, then duration, then the active frame, because the later steps
// rely on the clock's scope being current.
void PlaybackScopeSync::update(const PlaybackTimeline& timeline, bool framesMode, int activeFrameIndex) {
    timeline_ = timeline;
    const bool haveFrame = activeFrameIndex >= 0 && activeFrameIndex < timeline.frameCount;
    const PlaybackScope scope = framesMode ? PlaybackScope::Project : PlaybackScope::Frame;
    const double duration = scope == PlaybackScope::Project
                                ? timeline.projectDurationMs
                                : (haveFrame ? timeline.frameDurationMs(activeFrameIndex) : 0);
    const double frameStart = haveFrame ? timeline.frameStartMs(activeFrameIndex) : 0;

    bool scopeChanged = false;
    if (wantedScope_ != scope) {
        wantedScope_ = scope;
        if (clock_.state().scope != scope) {
            const double t = clock_.state().timeMs;
            // Keeps the playhead on the same moment across the switch: 500 ms in a frame that
            // starts at 3000 becomes 3500 in project scope, and frameLocalTimeMs converts the
            // other way.
            const double converted = scope == PlaybackScope::Project
                                         ? frameStart + t
                                         : (haveFrame ? timeline.frameLocalTimeMs(activeFrameIndex, t) : 0);
            clock_.setScope(scope, duration, converted);
            scopeChanged = true;
        }
    }
    if (wantedDuration_ != duration) {
        wantedDuration_ = duration;
        // setScope() has already applied the duration when the scope changed.
        if (!scopeChanged) clock_.setDuration(duration);
    }
    if (activeFrame_ != activeFrameIndex) {
        // The first update only records the active frame, so a clock is not rewound just because
        // the sync was attached.
        const bool first = !activeFrame_.has_value();
        activeFrame_ = activeFrameIndex;
        // In frame scope another frame means another animation, so the clock rewinds. In project
        // scope a paused playhead jumps to the frame's start only if it shows a different frame.
        // When playback stops inside frame 1 and makes it active, the playhead therefore stays
        // where it stopped.
        if (!first && haveFrame) {
            if (clock_.state().scope == PlaybackScope::Frame) {
                clock_.stop();
            } else if (!clock_.state().playing &&
                       timeline.displayFrameIndexAt(clock_.state().timeMs) != activeFrameIndex) {
                clock_.seek(frameStart);
            }
        }
    }
}

namespace {
// An unset or unknown id falls back to the first frame; -1 means that the project has none.
int activeFrameIndex(const model::Project& project, const model::EditorUiState& ui) {
    if (!ui.activeFrameId) return project.frames.empty() ? -1 : 0;
    for (size_t i = 0; i < project.frames.size(); ++i)
        if (project.frames[i]->id == *ui.activeFrameId) return int(i);
    return project.frames.empty() ? -1 : 0;
}
}  // namespace

// The sync works with indexes and the UI store with ids, so the callback translates, checking the
// index against the project now in the store. The closing refresh() is needed because the signals
// report only later changes.
PlaybackScopeBinding::PlaybackScopeBinding(PlaybackClock& clock, model::ProjectStore& store, model::EditorUiStore& ui)
    : store_(store), ui_(ui), sync_(clock, [this](int index) {
          const model::ProjectPtr& project = store_.project();
          if (project && index >= 0 && index < int(project->frames.size()))
              ui_.setActiveFrame(project->frames[size_t(index)]->id);
      }) {
    projectConnection_ = store_.changed.connect([this](const model::ProjectPtr&) { refresh(); });
    uiConnection_ = ui_.changed.connect([this](const model::EditorUiState&) { refresh(); });
    refresh();
}

void PlaybackScopeBinding::refresh() {
    const model::ProjectPtr& project = store_.project();
    if (!project) return;
    sync_.update(playbackTimeline(project), ui_.state().timelineMode == "frames",
                 activeFrameIndex(*project, ui_.state()));
}

// ---------------------------------------------------------------- transition preview

namespace {
PlaybackClockInit previewInit() {
    PlaybackClockInit init;
    init.loop = false;
    init.scope = PlaybackScope::Project;
    return init;
}
}  // namespace

TransitionPreview::TransitionPreview(PlaybackClock& mainClock, FrameScheduler& scheduler)
    : main_(mainClock), preview_(scheduler, previewInit()) {}

bool TransitionPreview::play(const PlaybackTimeline& timeline, int frameIndex) {
    const bool valid = frameIndex >= 0 && frameIndex + 1 < timeline.frameCount;
    const double overlap = valid ? timeline.frameOutMs(frameIndex) : 0;
    // Written as a negation so that a NaN overlap is refused as well.
    if (!valid || !(overlap > 0)) {
        stop();
        return false;
    }
    // Pausing comes before the listener below is connected, and stop() drops the listener of an
    // earlier preview.
    main_.pause();
    stop();
    const double nextStart = timeline.frameStartMs(frameIndex + 1);
    // The window runs from 300 ms before the next frame's start to 300 ms after the overlap, cut
    // to the project. A next start of 3000 with an overlap of 500 gives 2700 to 3800, a preview of
    // 1100 ms.
    startMs_ = std::max(0.0, nextStart - 300);
    const double end = std::min(timeline.projectDurationMs, nextStart + overlap + 300);
    // The preview clock counts from 0; time() adds startMs_ back.
    preview_.setScope(PlaybackScope::Project, end - startMs_, 0);
    preview_.play();
    // Starting the main playback ends the preview, so the two do not run together.
    mainConnection_ = main_.changed.connect([this](const PlaybackClockState& now, const PlaybackClockState& before) {
        if (now.playing && !before.playing) stop();
    });
    return true;
}

void TransitionPreview::stop() {
    mainConnection_.reset();
    preview_.pause();
}

std::optional<double> TransitionPreview::time() const {
    if (!preview_.state().playing) return std::nullopt;
    // With a window that starts at 2700, a preview clock at 400 gives project time 3100.
    return startMs_ + preview_.state().timeMs;
}

}  // namespace tovasco::engine
