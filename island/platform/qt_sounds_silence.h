#pragma once

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace island {

// A playback stream on the sound server that is never written to: it stays open, uncorked and running
// (the server plays silence for it), so the output device stays awake, and this process is never woken
// for it. An audio sink pushed from Qt would wake the process fifty times a second to feed it. Starting and
// stopping only ask the server; nothing here waits for it. Without a sound server nothing plays and nothing
// fails.
class SilentStream {
  public:
    SilentStream() = default;
    ~SilentStream();
    SilentStream(const SilentStream&) = delete;
    SilentStream& operator=(const SilentStream&) = delete;

    void start();
    void stop();

  private:
    static void contextChanged(pa_context* context, void* self);
    void open();
    void close();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool wanted_ = false;
};

}  // namespace island
