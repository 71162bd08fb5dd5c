// Writing the content folder from the demo stories. The accounts' passwords
// are PBKDF2-SHA256 hashes (OpenSSL) in the server's record form; their salt
// is derived from the account name, so the folder comes out the same on every
// run (the password is a published demo password, not a secret).
#include "content_folder.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "demo_art.h"
#include "demo_stories.h"
#include "media_writer.h"
#include "zip_archive.h"

namespace demo {

namespace fs = std::filesystem;

namespace {

// Writes the whole demo folder from stories held in memory. The entry function clears the old
// content.json, prepares a scratch directory, has the stories built, and passes them one by one to
// write_story, which puts their files on disk and hands back the index entry for each. Those
// entries, the client's logo and the account records then go into content.json as the last step.
// Errors travel as strings, where empty means success, and the first non-empty one ends the run.
// Encoders that need a real file work in the scratch directory, and their bytes are read back.
constexpr int kIterations = 100000;  // the server's own count for new hashes

// Two lowercase digits per byte, high half first, so the byte 0x1f becomes "1f" and 16 bytes
// become 32 characters.
std::string hex(const unsigned char* data, std::size_t size) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

// The salt is the first 16 of the 32 digest bytes. PBKDF2 gets them raw while the record holds
// them as hex, so a checker has to decode the hex before hashing. Two accounts with the same
// password still get different hashes, because the account name is part of the seed.
nlohmann::json password_record(const std::string& account, const std::string& password) {
    const std::string seed = "viewer360 demo account " + account;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
    unsigned char hash[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), digest, 16, kIterations, EVP_sha256(),
                      sizeof hash, hash);
    return {{"salt", hex(digest, 16)}, {"hash", hex(hash, sizeof hash)}, {"iterations", kIterations}};
}

std::string write_file(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    // The directory error is not looked at here: without the directory the stream does not open,
    // and good() below reports that.
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good() ? std::string() : "cannot write " + path.string();
}

// The H5P package behind the tour's H5P address: a manifest and its content.
std::string h5p_package(const std::string& scratch) {
    const std::vector<ZipEntry> entries = {
        {"h5p.json",
         "{\"title\":\"True or false\",\"language\":\"en\",\"mainLibrary\":\"H5P.TrueFalse\",\"embedTypes\":[\"div\"],"
         "\"preloadedDependencies\":[{\"machineName\":\"H5P.TrueFalse\",\"majorVersion\":1,\"minorVersion\":8}]}"},
        {"content/content.json",
         "{\"question\":\"<p>The demo tour has six scenes.</p>\",\"correct\":\"true\"}"},
    };
    // The zip writer needs a path, so the package goes through a scratch file that bytes_of
    // deletes after reading.
    return bytes_of(scratch + "/quiz.h5p", [&](const std::string& path) { return write_zip(path, entries); });
}

// Types are mixed on purpose of the record's shape: status is the string "1" while active is the
// number 1. The fixed dates keep repeated runs identical.
nlohmann::json branding_template() {
    return {{"id", 1}, {"guid", "demo-template-1"}, {"name", "Demo Client"}, {"address", "1 Demo Street"},
            {"contact_person", "Demo Person"}, {"phone", "+00 000 000"}, {"email", "demo@localhost"},
            {"logo", "storage/app/logos/demo.png"}, {"logo_type", 1}, {"subdomain", "demo"},
            {"created_at", "2027-01-01 10:00:00"}, {"updated_at", "2027-01-01 10:00:00"}, {"status", "1"},
            {"language_id", "en"}, {"tarq", 0}, {"_virtual", 1}, {"h5p", 1}, {"translation", 0}, {"ra", 0},
            {"active", 1}, {"color_primary", "#142440"}, {"color_primary_text", "#FFFFFF"},
            {"color_secondary", "#FF8C00"}, {"color_secondary_text", "#142440"}, {"message", "Client data"},
            {"type", "success"}};
}

std::string logo_png() {
    return picture_png(320, 120, "DEMO", Rgb{20, 36, 64}, Rgb{255, 140, 0});
}

// Writes one story's files below `root` ("stories/<id>/") and returns its content.json entry.
std::string write_story(const fs::path& folder, DemoStory& story, const std::string& scratch, nlohmann::json& entry) {
    // All paths put into the entry start with this relative root, and `folder` is added just for
    // writing, so the finished folder can be moved.
    const std::string root = "stories/" + story.id + "/";
    // The story arrives with an empty placeholder under this name. It has to be filled before the
    // loop over `served` below writes it out.
    if (story.served.count("77-quiz.h5p")) story.served["77-quiz.h5p"] = h5p_package(scratch);
    std::string failed = write_file(folder / (root + "story.xml"), story_xml(story.document));
    if (failed.empty()) failed = write_file(folder / (root + "thumb.png"), story.thumbnail);
    // Starts as an explicit object, so that a story without entries would give {} and not null.
    nlohmann::json media = nlohmann::json::object();
    for (const auto& [name, bytes] : story.media) {
        if (failed.empty()) failed = write_file(folder / (root + "media/" + name), bytes);
        media[name] = root + "media/" + name;
    }
    // Served files share the media directory and the address map, but archive_of does not read
    // them, so they stay out of the archives.
    for (const auto& [name, bytes] : story.served) {
        if (failed.empty()) failed = write_file(folder / (root + "media/" + name), bytes);
        media[name] = root + "media/" + name;
    }

    // Scene pictures and videos per resolution; an image scene's own address serves its 1080 picture.
    std::map<std::string, std::vector<ZipEntry>> scene_files;  // resolution -> Scene/ entries
    nlohmann::json videos = nlohmann::json::object();
    for (const Resolution& r : resolutions()) {
        for (const SceneArt& art : story.scenes) {
            // Leaves the inner loop only; the outer one goes on, but each further resolution stops
            // here at once because `failed` stays set.
            if (!failed.empty()) break;
            if (!art.video) {
                scene_files[r.name].push_back({"Scene/" + art.file, panorama_png(r.panorama_width, art.title, art.sky, art.floor)});
                if (r.name == "1080") {
                    failed = write_file(folder / (root + "media/" + art.file), scene_files[r.name].back().bytes);
                    media[art.file] = root + "media/" + art.file;
                }
                continue;
            }
            // 12 seconds at 24 frames a second, 288 frames. The drawing callback gets index / 288,
            // which runs from 0 to 287/288 and does not reach 1.
            const int frames = 12 * 24;
            std::string bytes = bytes_of(scratch + "/" + story.id + "_" + r.name + ".mp4", [&](const std::string& path) {
                DemoVideo video{r.video_width, r.video_width / 2, 24, frames, scene_track};
                return write_demo_video(path, video, [&](int index, platform::Texture& rgb) {
                    draw_panorama(rgb, art.title, art.sky, art.floor, static_cast<double>(index) / frames);
                });
            });
            // bytes_of has already printed the encoder's reason to stderr; an empty result is all
            // that is left to test here.
            if (bytes.empty()) failed = "cannot encode the video of " + story.id;
            const std::string relative = root + "videos/" + r.name + "/" + art.file;
            if (failed.empty()) failed = write_file(folder / relative, bytes);
            videos[r.name][art.file] = relative;
            // The separate key, such as "1080 video", lets an archive take the pictures without
            // the videos. The bytes are moved away here, so the file must be written before this
            // line.
            scene_files[r.name + " video"].push_back({"Scene/" + art.file, std::move(bytes)});
        }
    }

    // The archives: scene files, then the media the archive carries, then the pages.
    auto archive_of = [&](const std::string& resolution, bool with_videos) {
        // A copy, since media and pages are appended to it and the 1080 pictures can be needed
        // again for the "novideos" archive.
        std::vector<ZipEntry> entries = scene_files[resolution];
        if (with_videos)
            for (const ZipEntry& e : scene_files[resolution + " video"]) entries.push_back(e);
        for (const auto& [name, bytes] : story.media)
            if (!story.left_out.count(name)) entries.push_back({"Media/" + name, bytes});
        for (const auto& [name, bytes] : story.pages) entries.push_back({name, bytes});
        return entries;
    };
    nlohmann::json zips = nlohmann::json::object();
    // The file name, for example demo-city_novideos.zip, must match what archive_url builds in
    // demo_stories.cpp. The address is noted even after a failure, which does no harm as the
    // caller then drops the entry.
    auto write_archive = [&](const std::string& variant, const std::vector<ZipEntry>& entries) {
        const std::string relative = root + story.id + "_" + variant + ".zip";
        if (failed.empty()) {
            std::error_code error;
            fs::create_directories((folder / relative).parent_path(), error);
            failed = write_zip((folder / relative).string(), entries);
        }
        zips[variant] = relative;
    };
    // The same branches as offer_archives, so each archive named in the story document gets
    // written.
    if (story.image_archive) {
        write_archive("images", archive_of("1080", false));
    } else {
        for (const Resolution& r : resolutions()) write_archive(r.name, archive_of(r.name, true));
        if (story.novideos_archive) write_archive("novideos", archive_of("1080", false));
    }

    // The default archive is the 1080 one; a story with a single image archive has no such key and
    // falls back to "images".
    entry = {{"title", story.document.title}, {"xml", root + "story.xml"}, {"thumb", root + "thumb.png"},
             {"media", media}, {"zip", zips}, {"zip_default", zips.contains("1080") ? zips["1080"] : zips["images"]},
             {"scene_videos", videos}};
    return failed;
}

}  // namespace

std::string write_content_folder(const std::string& folder_text) {
    const fs::path folder(folder_text);
    std::error_code error;
    fs::create_directories(folder, error);
    // Removed before anything else is written, so a run that stops halfway leaves no content.json
    // from an earlier one.
    fs::remove(folder / "content.json", error);
    const std::string scratch = (folder / ".scratch").string();
    fs::create_directories(scratch, error);
    // One test covers both directories: if the folder could not be made, neither could the scratch
    // directory below it.
    if (error) return "cannot make " + scratch + ": " + error.message();

    std::vector<DemoStory> stories = demo_stories(scratch);
    nlohmann::json entries = nlohmann::json::object();
    // The array keeps the order of demo_stories, whereas the `entries` object sorts its keys by
    // name.
    nlohmann::json ids = nlohmann::json::array();
    for (DemoStory& story : stories) {
        nlohmann::json entry;
        if (std::string failed = write_story(folder, story, scratch, entry); !failed.empty()) return failed;
        entries[story.id] = entry;
        ids.push_back(story.id);
    }
    if (std::string failed = write_file(folder / "clients/demo/logo.png", logo_png()); !failed.empty()) return failed;
    nlohmann::json content = {
        {"clients",
         {{kDemoClient,
           {{"template", branding_template()},
            {"logo_file", "clients/demo/logo.png"},
            {"stories", ids},
            {"accounts",
             {{kDemoUser, {{"id", "u-demo-1"}, {"password", password_record(kDemoUser, kDemoPassword)}, {"stories", ids}}},
              {"nostories",
               {{"id", "u-demo-2"}, {"password", password_record("nostories", kDemoPassword)},
                {"stories", nlohmann::json::array()}}}}}}}}},
        {"stories", entries},
    };
    // `content` holds all it needs by now, so the scratch directory can go before the index is
    // written.
    fs::remove_all(scratch, error);
    return write_file(folder / "content.json", content.dump(1) + "\n");
}

}  // namespace demo
