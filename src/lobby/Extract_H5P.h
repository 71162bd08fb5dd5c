// The H5P runtime installer: prepares p/h5p_base/workspace. Its worker has
// nothing to do (nothing is extracted and nothing reports progress), so it is
// started and joined at once; no thread is left running or abandoned.
#pragma once

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "platform/worker/worker.h"

class Extract_H5P : public engine::Component {
public:
    static engine::Weak<Extract_H5P> ins;

    explicit Extract_H5P(std::string data_folder = {});

    std::string zip_file;
    std::string extract_path;
    float files_extracted = 0.0f;
    float overall_file_count = 0.0f;
    bool extracting = false;
    bool extracted = false;
    engine::Weak<engine::Image> process_fillbar;
    int unzip_result = 0;
    std::array<int, 1> progress{};
    std::array<int, 1> progress2{};

    void Extract_Base(const std::string& file, const std::string& destination);
    bool Start_Extraction(const std::string& file, const std::string& destination);
    void Files_Extracted();

protected:
    void awake() override;

private:
    void run_worker();
    std::string data_folder_;
    platform::Worker extract_thread_;
};

// Starts the installer when it is created, with the app's bundled
// "Resources/h5p_base.zip" and p.
class UnzipH5Pzip : public engine::Component {
public:
    UnzipH5Pzip(std::string install_folder, std::string data_folder)
        : install_folder_(std::move(install_folder)), data_folder_(std::move(data_folder)) {}

    engine::Weak<Extract_H5P> _Extract_H5P;

protected:
    void start() override;

private:
    std::string install_folder_;
    std::string data_folder_;
};
