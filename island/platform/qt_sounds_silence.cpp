#include "island/platform/qt_sounds_silence.h"

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <cstdint>

namespace island {

namespace {

// Holds the loop's lock: the loop's thread runs the callbacks under it.
class Locked {
  public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

}  // namespace

SilentStream::~SilentStream() {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    close();
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

void SilentStream::start() {
    if (!loop_) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return;
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            return;
        }
    }
    Locked locked(loop_);
    wanted_ = true;
    const pa_context_state_t state = context_ ? pa_context_get_state(context_) : PA_CONTEXT_UNCONNECTED;
    if (state == PA_CONTEXT_READY) {
        open();
        return;
    }
    // A server that went away (or never was) is asked for again at the next start.
    if (context_ && PA_CONTEXT_IS_GOOD(state)) return;
    if (context_) pa_context_unref(context_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "vorn-island");
    if (!context_) return;
    pa_context_set_state_callback(context_, &SilentStream::contextChanged, this);
    // Never starts a sound server of its own: without one there is nothing to keep awake.
    pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void SilentStream::stop() {
    if (!loop_) return;
    Locked locked(loop_);
    wanted_ = false;
    close();
}

void SilentStream::contextChanged(pa_context* context, void* self) {
    auto* stream = static_cast<SilentStream*>(self);
    if (pa_context_get_state(context) == PA_CONTEXT_READY && stream->wanted_) stream->open();
}

void SilentStream::open() {
    if (stream_ || !context_) return;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
    stream_ = pa_stream_new(context_, "keep awake", &spec, nullptr);
    if (!stream_) return;
    // No prebuffering: the stream runs at once with nothing written, and the server plays silence for it
    // without asking this process for anything more.
    pa_buffer_attr buffer{};
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(pa_usec_to_bytes(PA_USEC_PER_SEC, &spec));
    buffer.prebuf = 0;
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        close();
}

void SilentStream::close() {
    if (!stream_) return;
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

}  // namespace island
