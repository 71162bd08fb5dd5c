// Developer test components: a file download that then plays the file as
// looping 2D sound, the Android download helper's progress (absent here:
// -1), and an unzip of p/Zarn360Data/story.zip on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "platform/http/http_client.h"

namespace dev_tests {
// Plays a downloaded audio file: looping, as 2D sound (spatial blend 0).
// Unset: logged only (the lobby has no audio source).
using PlayClip = std::function<void(const std::string& path, bool loop, float spatial_blend)>;
}  // namespace dev_tests

class SimpleDownload : public engine::Component {
public:
    SimpleDownload(std::shared_ptr<platform::HttpClient> http, std::string data_folder, dev_tests::PlayClip play = {});

    std::string url;
    bool downloading = false;
    float progress = 0.0f;
    std::string bytes;

    void Inasd();
    void Download();

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

protected:
    void start() override;

private:
    void Play();
    std::shared_ptr<platform::HttpClient> http_;
    std::string data_folder_;
    dev_tests::PlayClip play_;
    std::shared_ptr<platform::HttpCall> client_;
};

class DownloadTest : public engine::Component {
public:
    explicit DownloadTest(std::string data_folder) : data_folder_(std::move(data_folder)) {}

    std::string url;
    bool downloading = false;
    int64_t download_id = 0;
    engine::Weak<engine::Text> txt_label;

    void Start_Download();

protected:
    void update() override;

private:
    std::string data_folder_;
};

class ExtractTest : public engine::Component {
public:
    explicit ExtractTest(std::string data_folder) : data_folder_(std::move(data_folder)) {}

    std::string zip_file_path;
    std::string extract_path;
    int unzip_result = 0;
    engine::Weak<engine::Text> download_extract_progress_label;
    bool extracting = false;
    bool extracted = false;

    void Start_Extract_Thread();
    void Decompress();
    void Extract_Thread();

protected:
    void start() override;

private:
    std::string data_folder_;
};
