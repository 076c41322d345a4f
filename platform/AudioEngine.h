#pragma once
// Sound output: 24 kHz mono float buffers played in order on the default PulseAudio sink, through
// a time-pitch stage, with a notice when the output device changes. All members are called on the
// main thread; completions and the notice arrive there too.
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_server_info;
namespace RubberBand {
class RubberBandStretcher;
}

namespace platform {

class AudioEngine : public QObject {
    Q_OBJECT

public:
    static constexpr int sampleRate = 24000;

    // Connects to the user's sound server ($PULSE_SERVER or the default); the output stream is
    // opened only by start().
    AudioEngine();
    ~AudioEngine() override;

    // The engine. start() opens the output stream on the default device, with the player not yet
    // playing; on failure it returns false and, when asked, the reason. stop() closes the stream
    // and drops every queued buffer without running its completion.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const;

    // The player. Buffers play in the order scheduled; a completion runs once the buffer's last
    // frame has been played. stopPlayer() drops the queued buffers; pause() keeps them.
    void scheduleBuffer(std::vector<float> samples, std::function<void()> completion);
    void play();
    void pause();
    void stopPlayer();
    bool isPlaying() const;

    // The time-pitch stage: a rate above 1 plays faster at the same pitch. Bypassed, the samples
    // pass unchanged.
    void setRate(float rate);
    void setBypassed(bool bypassed);

signals:
    // The default output changed, or the device in use went away; a running engine has stopped.
    void configurationChanged();

private:
    struct Scheduled {
        std::vector<float> samples;
        std::function<void()> completion;
        std::size_t cursor = 0;  // samples handed on so far
    };
    struct Awaited {
        std::int64_t endFrame;  // stream frame after the buffer's last one
        std::function<void()> completion;
    };

    bool connectLocked(QString* error);
    void disconnectLocked();
    bool openStreamLocked(QString* error);
    void closeStreamLocked();
    void corkLocked(bool cork);
    void resetStretcherLocked();

    // Mainloop-thread callbacks (the mainloop lock is held).
    void onWritable(pa_stream* s, std::size_t bytes);
    void onStreamState(pa_stream* s);
    void onSinkRemoved(std::uint32_t index);
    void onServerInfo(const pa_server_info* info);
    void outputChangedLocked();

    void fillDirect(float* out, std::size_t frames);
    void fillStretched(float* out, std::size_t frames);
    std::size_t takeInput(float* in, std::size_t frames);
    void finishHead(std::int64_t endFrame);
    void postCompletionsLocked(pa_stream* s);
    QString lastErrorLocked() const;

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    std::optional<std::string> defaultSink_;
    std::uint32_t sinkIndex_ = 0;  // the device the stream opened on

    // Guarded by the mainloop lock.
    std::deque<Scheduled> queued_;
    std::deque<Awaited> awaited_;
    std::int64_t written_ = 0;       // frames written to the stream since it opened
    std::int64_t stretchDelay_ = 0;  // output frames the stretcher holds back
    bool playing_ = false;
    bool bypassed_ = true;
    float rate_ = 1.0f;
    bool noticePending_ = false;
};

}  // namespace platform
