// The headset maker's Android download helper and zip class, as this desktop
// build has them: there is no Android runtime, so no helper is ever made,
// every query answers -1 and cancel does nothing (logged once). ZipUtil's
// unzip runs over the project's own checked zip extractor instead.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

class DownloadHelper {
public:
    static constexpr const char* DOWNLOAD_HELPER = "com.oculus.downloadhelper.DownloadHelper";
    // Empty until a helper is made ("file://" + p then); stays empty here.
    static std::string BASE_PATH;

    static void StartIfNeeded();
    // The download id, or -1 without a helper.
    static int64_t Download(const std::string& url, const std::string& destination, const std::string& title);
    static int GetDownloadProgress(int64_t id);
    static void CancelDownload(int64_t id);
    static bool has_helper() { return false; }
};

class ZipUtil {
public:
    // Writes the archive out into `folder` on the calling thread. Entries
    // naming a place outside `folder` (absolute, "..") fail the whole unzip.
    static base::Status Unzip(const std::string& archive, const std::string& folder);
};
