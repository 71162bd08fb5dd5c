// No Android runtime here: the helper is absent and says so once.
#include "lobby/DownloadHelper.h"

#include "base/log.h"
#include "platform/archive/zip_extractor.h"

// Downloads are refused and archives are unpacked here. The three download calls pass through
// StartIfNeeded, which shares one warning between them, and ignore their arguments. ZipUtil does
// not depend on that path: it blocks the caller until the extractor has returned its status.
std::string DownloadHelper::BASE_PATH;

void DownloadHelper::StartIfNeeded() {
    // The flag lives for the whole process, so whichever download call comes first writes the
    // warning.
    static bool told = false;
    if (!told) {
        base::log_warning(std::string("no ") + DOWNLOAD_HELPER + " on this platform; downloads through it answer -1");
        told = true;
    }
}

int64_t DownloadHelper::Download(const std::string& /*url*/, const std::string& /*destination*/,
                                 const std::string& /*title*/) {
    StartIfNeeded();
    return -1;
}

int DownloadHelper::GetDownloadProgress(int64_t /*id*/) {
    StartIfNeeded();
    return -1;
}

void DownloadHelper::CancelDownload(int64_t /*id*/) { StartIfNeeded(); }

base::Status ZipUtil::Unzip(const std::string& archive, const std::string& folder) {
    platform::ZipExtractor extractor;
    platform::ExtractionProgress progress;
    return extractor.extract(archive, folder, progress);
}
