/*
 * Plays queued mono float buffers through PulseAudio, optionally changing their speed with Rubber
 * Band. Buffers wait in queued_ until the server asks for data; onWritable() then fills the
 * request directly or through the stretcher, and moves a used-up buffer's completion to awaited_
 * with the frame at which it ends. Once the play clock passes that frame, the completion is posted
 * to the engine object's thread. The mainloop lock guards all of this state. Call start() before
 * play(), and start() again after configurationChanged(), because a change of output closes the
 * stream.
 */
#include "platform/AudioEngine.h"

#include <pulse/pulseaudio.h>
#include <rubberband/RubberBandStretcher.h>

#include <QMetaObject>
#include <algorithm>

#include "platform/LogCategory.h"

namespace platform {
namespace {

// Asked of the server: 40 ms queued ahead of the play head, topped up in 10 ms steps.
constexpr pa_usec_t targetLatencyUs = 40000;
// With 4-byte mono frames, 10 ms is a hundredth of sampleRate in frames and four times that in
// bytes.
constexpr pa_usec_t refillUs = 10000;
// The largest block the stretcher is ever given; it also sizes the input buffer in
// fillStretched().
constexpr std::size_t stretchBlock = 512;
constexpr pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, AudioEngine::sampleRate, 1};

// Holds the mainloop lock for a scope. PulseAudio callbacks run on the loop's thread with the lock
// already held, so they call the Locked methods directly.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Wakes the waits in this code. An operation passed to finish() needs a callback that calls this,
// or its wait may not end.
void signalLoop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

// Waits (lock held) until the server has answered the operation.
void finish(pa_threaded_mainloop* loop, pa_operation* op) {
    // Null means the request could not be made, so there is nothing to wait for.
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(op);
}

// Drops our reference without cancelling; the operation still runs and its callback still comes.
void forget(pa_operation* op) {
    if (op) pa_operation_unref(op);
}

}  // namespace

AudioEngine::AudioEngine()
    : loop_(pa_threaded_mainloop_new()),
      stretcher_(std::make_unique<RubberBand::RubberBandStretcher>(
          sampleRate, 1,
          RubberBand::RubberBandStretcher::OptionProcessRealTime | RubberBand::RubberBandStretcher::OptionEngineFiner |
              RubberBand::RubberBandStretcher::OptionWindowShort)) {
    // Has to be set before the first process() call, which comes when a stream is opened.
    stretcher_->setMaxProcessSize(stretchBlock);
    pa_threaded_mainloop_start(loop_);
    Locked lock(loop_);
    connectLocked(nullptr);  // a missing server is reported by start()
}

AudioEngine::~AudioEngine() {
    {
        Locked lock(loop_);
        closeStreamLocked();
        disconnectLocked();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool AudioEngine::start(QString* error) {
    Locked lock(loop_);
    // Starting a running engine changes nothing. Otherwise the connection is reused or remade
    // first, as a stream can only be opened on a ready one.
    if (stream_) return true;
    return connectLocked(error) && openStreamLocked(error);
}

void AudioEngine::stop() {
    Locked lock(loop_);
    closeStreamLocked();
}

bool AudioEngine::isRunning() const {
    Locked lock(loop_);
    return stream_ != nullptr;
}

// The completion runs later on the engine object's thread, once the last frame has been played. It
// is dropped uncalled if stopPlayer() or a closing stream clears the queue first.
void AudioEngine::scheduleBuffer(std::vector<float> samples, std::function<void()> completion) {
    Locked lock(loop_);
    queued_.push_back({std::move(samples), std::move(completion)});
}

// Needs an open stream: opening one sets playing_ back to false and starts it corked.
void AudioEngine::play() {
    Locked lock(loop_);
    playing_ = true;
    corkLocked(false);
}

// Keeps the queue and what the server holds, so play() goes on from the same place.
void AudioEngine::pause() {
    Locked lock(loop_);
    playing_ = false;
    corkLocked(true);
}

// Drops everything scheduled without calling the completions, but keeps the stream open for the
// next play().
void AudioEngine::stopPlayer() {
    Locked lock(loop_);
    playing_ = false;
    queued_.clear();
    awaited_.clear();
    if (!stream_) return;
    corkLocked(true);
    // What the server already holds would play on the next play(); drop it and restart the
    // frame count from the server's new write position.
    finish(loop_, pa_stream_flush(
                      stream_, [](pa_stream*, int, void* l) { signalLoop(l); }, loop_));
    // The timing info kept on our side is from before the flush, so it is fetched again before
    // written_ is taken from it.
    finish(loop_, pa_stream_update_timing_info(
                      stream_, [](pa_stream*, int, void* l) { signalLoop(l); }, loop_));
    // The write index counts bytes: 192000 bytes are 48000 frames. End frames computed from
    // written_ then agree with the stream's clock.
    if (const pa_timing_info* t = pa_stream_get_timing_info(stream_))
        written_ = t->write_index / static_cast<std::int64_t>(sizeof(float));
    // The stretcher may still hold sound from the dropped buffers, which would otherwise come out
    // first.
    resetStretcherLocked();
}

bool AudioEngine::isPlaying() const {
    Locked lock(loop_);
    // Tells what was last asked for, so it stays true when the queue has run dry and silence is
    // playing.
    return playing_;
}

// The ratio is output length to input length, so rate 2 gives 0.5, half as long. The rate must be
// above zero.
void AudioEngine::setRate(float rate) {
    Locked lock(loop_);
    rate_ = rate;
    stretcher_->setTimeRatio(1.0 / rate_);
}

void AudioEngine::setBypassed(bool bypassed) {
    Locked lock(loop_);
    bypassed_ = bypassed;
}

bool AudioEngine::connectLocked(QString* error) {
    // A connection that has failed since is not ready, so it is taken down and made anew.
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
    disconnectLocked();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quorvane");
    pa_context_set_state_callback(
        context_, [](pa_context*, void* me) { signalLoop(static_cast<AudioEngine*>(me)->loop_); }, this);
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context* c, pa_subscription_event_type_t t, std::uint32_t index, void* me) {
            auto* self = static_cast<AudioEngine*>(me);
            const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            // The event says only that something changed on the server; the default sink has to be
            // asked for, and onServerInfo() compares it.
            if (facility == PA_SUBSCRIPTION_EVENT_SERVER && type == PA_SUBSCRIPTION_EVENT_CHANGE)
                forget(pa_context_get_server_info(
                    c,
                    [](pa_context*, const pa_server_info* info, void* me) {
                        static_cast<AudioEngine*>(me)->onServerInfo(info);
                    },
                    me));
            else if (facility == PA_SUBSCRIPTION_EVENT_SINK && type == PA_SUBSCRIPTION_EVENT_REMOVE)
                self->onSinkRemoved(index);
        },
        this);
    // Without autospawn a missing server is a failure here, not a reason to launch one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_context_state_t state;
        // Waiting gives up the lock, and the state callback wakes it. A failed or ended connection
        // is no longer good, so the loop ends then too.
        while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop_);
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        // Read before disconnecting, because the error is kept in the context.
        if (error) *error = lastErrorLocked();
        disconnectLocked();
        return false;
    }
    // Subscribed before the default sink is asked for, so a change after that answer is announced
    // by an event.
    forget(pa_context_subscribe(
        context_, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
        nullptr));
    // Waits for the first answer, so that later ones have a default sink to be compared with.
    finish(loop_, pa_context_get_server_info(
                      context_,
                      [](pa_context*, const pa_server_info* info, void* me) {
                          auto* self = static_cast<AudioEngine*>(me);
                          self->onServerInfo(info);
                          signalLoop(self->loop_);
                      },
                      this));
    return true;
}

void AudioEngine::disconnectLocked() {
    if (!context_) return;
    // The callbacks go first, so that disconnecting doesn't call back into the engine.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    // Forgotten with the connection, so the first answer of the next one is not taken for a
    // change.
    defaultSink_.reset();
}

bool AudioEngine::openStreamLocked(QString* error) {
    pa_stream* s = pa_stream_new(context_, "Quorvane voice", &spec, nullptr);
    if (!s) {
        if (error) *error = lastErrorLocked();
        return false;
    }
    pa_stream_set_state_callback(
        s, [](pa_stream* s, void* me) { static_cast<AudioEngine*>(me)->onStreamState(s); }, this);
    pa_stream_set_write_callback(
        s, [](pa_stream* s, std::size_t bytes, void* me) { static_cast<AudioEngine*>(me)->onWritable(s, bytes); },
        this);
    written_ = 0;
    playing_ = false;
    resetStretcherLocked();

    pa_buffer_attr attr;
    // The largest unsigned value leaves a field to the server; only the queue length and the
    // refill step are set.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(targetLatencyUs, &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(refillUs, &spec));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // Corked, so nothing sounds before play(). The timing flags keep the clock up to date for
    // postCompletionsLocked() without a request for each reading.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) >= 0) {
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(s)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop_);
    }
    if (pa_stream_get_state(s) != PA_STREAM_READY) {
        if (error) *error = lastErrorLocked();
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
        return false;
    }
    // Set only once the stream is ready, so onStreamState() leaves a failure during opening to
    // this method.
    stream_ = s;
    sinkIndex_ = pa_stream_get_device_index(s);
    return true;
}

// Scheduled buffers and awaited completions are dropped even when no stream is open; none of those
// completions is called.
void AudioEngine::closeStreamLocked() {
    queued_.clear();
    awaited_.clear();
    playing_ = false;
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

void AudioEngine::corkLocked(bool cork) {
    if (stream_) forget(pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr));
}

void AudioEngine::resetStretcherLocked() {
    stretcher_->reset();
    stretcher_->setTimeRatio(1.0 / rate_);
    // Primed with the padding it asks for, so the first samples come out whole.
    std::vector<float> pad(stretcher_->getPreferredStartPad(), 0.0f);
    // In blocks within the maximum: a pad of 1200 goes in as 512, 512 and 176.
    for (std::size_t at = 0; at < pad.size(); at += stretchBlock) {
        const float* in = pad.data() + at;
        stretcher_->process(&in, std::min(stretchBlock, pad.size() - at), false);
    }
    stretchDelay_ = static_cast<std::int64_t>(stretcher_->getStartDelay());
}

void AudioEngine::onWritable(pa_stream* s, std::size_t bytes) {
    void* data = nullptr;
    std::size_t size = bytes;
    // Nothing has been taken from the queue yet, so a failed request loses no samples.
    if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
    const std::size_t frames = size / sizeof(float);
    auto* out = static_cast<float*>(data);
    if (bypassed_)
        fillDirect(out, frames);
    else
        fillStretched(out, frames);
    pa_stream_write(s, data, frames * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
    // Raised only after the fill, which uses written_ as the frame number at which this block
    // starts.
    written_ += static_cast<std::int64_t>(frames);
    postCompletionsLocked(s);
}

// While the player is not playing the stream is corked, so what is written here waits.
void AudioEngine::fillDirect(float* out, std::size_t frames) {
    std::size_t n = 0;
    while (n < frames && !queued_.empty()) {
        Scheduled& head = queued_.front();
        // Takes what both sides allow, so one request can span several buffers and one buffer
        // several requests.
        const std::size_t k = std::min(frames - n, head.samples.size() - head.cursor);
        std::copy_n(head.samples.data() + head.cursor, k, out + n);
        n += k;
        head.cursor += k;
        // With written_ at 1000 and 300 samples left in the buffer, its end frame is 1300. An
        // empty buffer ends where it stands.
        if (head.cursor == head.samples.size()) finishHead(written_ + static_cast<std::int64_t>(n));
    }
    // Silence keeps the stream running when the queue is dry, so the clock goes on and the last
    // completions come due.
    std::fill(out + n, out + frames, 0.0f);
}

// The stretcher runs on the player's output, silence included, as a unit in a graph would.
void AudioEngine::fillStretched(float* out, std::size_t frames) {
    float in[stretchBlock];
    std::size_t n = 0;
    while (n < frames) {
        // Ready output is used up before more input goes in.
        const int available = stretcher_->available();
        if (available > 0) {
            float* dst = out + n;
            n += stretcher_->retrieve(&dst, std::min(static_cast<std::size_t>(available), frames - n));
            continue;
        }
        // At least one sample, so the loop moves on even when the stretcher says it needs none.
        const std::size_t want = std::clamp<std::size_t>(stretcher_->getSamplesRequired(), 1, stretchBlock);
        const bool fromBuffer = !queued_.empty();
        const std::size_t got = takeInput(in, want);
        const float* src = in;
        // An empty buffer gives nothing to process but is still finished below.
        if (got > 0) stretcher_->process(&src, got, false);
        // With written_ 10000, n 200, 300 samples ready and a delay of 1000, the buffer ends at
        // frame 11500.
        if (fromBuffer && queued_.front().cursor == queued_.front().samples.size()) {
            // Its last frame leaves the stretcher after what is ready now and the stretcher's delay.
            finishHead(written_ + static_cast<std::int64_t>(n) + std::max(stretcher_->available(), 0) + stretchDelay_);
        }
    }
}

// Up to `frames` input samples from the head buffer (never past its end), or silence.
std::size_t AudioEngine::takeInput(float* in, std::size_t frames) {
    if (queued_.empty()) {
        std::fill(in, in + frames, 0.0f);
        return frames;
    }
    Scheduled& head = queued_.front();
    const std::size_t k = std::min(frames, head.samples.size() - head.cursor);
    std::copy_n(head.samples.data() + head.cursor, k, in);
    head.cursor += k;
    return k;
}

// The caller must have used up the head buffer. Its samples go now; its completion waits for
// endFrame.
void AudioEngine::finishHead(std::int64_t endFrame) {
    awaited_.push_back({endFrame, std::move(queued_.front().completion)});
    queued_.pop_front();
}

void AudioEngine::postCompletionsLocked(pa_stream* s) {
    if (awaited_.empty()) return;
    pa_usec_t usec = 0;
    // No timing yet; the completions stay and are tried again after the next write.
    if (pa_stream_get_time(s, &usec) < 0) return;
    // Microseconds to frames, so 500000 gives half of sampleRate.
    const auto played = static_cast<std::int64_t>(usec * sampleRate / 1000000);
    // Only the front is tested, so completions are posted in the order the buffers were scheduled.
    while (!awaited_.empty() && awaited_.front().endFrame <= played) {
        if (awaited_.front().completion)
            QMetaObject::invokeMethod(this, std::move(awaited_.front().completion), Qt::QueuedConnection);
        awaited_.pop_front();
    }
}

void AudioEngine::onStreamState(pa_stream* s) {
    // Comes first, because openStreamLocked() may be waiting for this very change.
    signalLoop(loop_);
    if (s != stream_ || PA_STREAM_IS_GOOD(pa_stream_get_state(s))) return;
    qCWarning(lcPlatform, "audio: the playback stream failed (%s)", qPrintable(lastErrorLocked()));
    outputChangedLocked();
}

void AudioEngine::onSinkRemoved(std::uint32_t index) {
    // The server may already have moved the stream elsewhere; the device it opened on counts.
    if (stream_ && sinkIndex_ == index) outputChangedLocked();
}

void AudioEngine::onServerInfo(const pa_server_info* info) {
    const std::string sink = info && info->default_sink_name ? info->default_sink_name : "";
    // The first answer after connecting only sets the value. Later, a different name, or none
    // where there was one, counts as a change.
    const bool changed = defaultSink_ && *defaultSink_ != sink;
    defaultSink_ = sink;
    if (changed) outputChangedLocked();
}

// Several server events can tell of one change; they make one notice.
void AudioEngine::outputChangedLocked() {
    // The stream is closed at once, so by the time listeners hear of it isRunning() is false and
    // the queue is empty.
    closeStreamLocked();
    if (noticePending_) return;
    noticePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                // Held for the flag alone and released before the signal, so listeners don't hold
                // up the audio thread. A change from here on makes a new notice.
                Locked lock(loop_);
                noticePending_ = false;
            }
            emit configurationChanged();
        },
        Qt::QueuedConnection);
}

QString AudioEngine::lastErrorLocked() const {
    // Without a context there is no error to read, so it is reported as a refused connection.
    return QString::fromUtf8(pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_CONNECTIONREFUSED));
}

}  // namespace platform
