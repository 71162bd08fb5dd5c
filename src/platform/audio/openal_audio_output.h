// The OpenAL Soft adapter of AudioOutput. open_audio_output() opens the
// system's device; open_loopback() opens a device that mixes only when asked
// (render), so tests can hear what a source does without a sound card.
// No OpenAL header leaks from here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/audio/audio_output.h"

namespace platform {

class OpenAlAudioOutput : public AudioOutput {
public:
    struct Device;  // the device, context and buffer cache; shared with every source

    // The named device (empty = default); an error when it cannot be opened.
    static base::Result<std::unique_ptr<OpenAlAudioOutput>> open(const std::string& device_name);
    // A loopback device mixing stereo 16-bit at `sample_rate`, HRTF off.
    static base::Result<std::unique_ptr<OpenAlAudioOutput>> open_loopback(int sample_rate);

    ~OpenAlAudioOutput() override;

    std::unique_ptr<AudioSource> create_source() override;
    std::unique_ptr<AudioStream> create_stream() override;
    void set_listener(const AudioListenerPose& pose) override;
    bool is_null() const override { return false; }
    void update() override;

    // Loopback only: mixes `frames` stereo frames into `interleaved`
    // (2 * frames values). False on a device that is not a loopback.
    bool render(std::int16_t* interleaved, int frames);

private:
    explicit OpenAlAudioOutput(std::shared_ptr<Device> device);
    std::shared_ptr<Device> device_;
};

}  // namespace platform
