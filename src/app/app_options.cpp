// Command-line parsing of the viewer executable.
#include "app/app_options.h"

#include <string_view>

#include "base/text.h"

namespace app {

// Walks argv in pairs, an option and then its value. For `viewer --frames 10 --story abc`, i is 1
// at --frames, moves to 2 for "10", and the loop step takes it to 3 at --story. The first bad
// option ends the parse with an error, so a caller gets complete options or none. An option given
// twice keeps its last value.
base::Result<AppOptions> parse_app_options(int argc, const char* const* argv) {
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A new option must be added here as well as given a branch below; without a branch of its
        // own it would fall through to the folder case at the end.
        const bool takes_value = arg == "--frames" || arg == "--data-dir" || arg == "--config-dir" ||
                                 arg == "--lookup-url" || arg == "--probe-url" || arg == "--story";
        if (!takes_value) {
            return base::make_error(base::ErrorKind::InvalidArgument, "unknown option " + std::string(arg));
        }
        if (i + 1 >= argc) {
            return base::make_error(base::ErrorKind::InvalidArgument, std::string(arg) + " needs a value");
        }
        const std::string_view value = argv[++i];
        if (arg == "--frames") {
            // Zero is accepted; a negative number is refused here, so -1 stays reserved for "not
            // given".
            auto parsed = base::parse_int64(value);
            if (!parsed.ok() || *parsed < 0) {
                return base::make_error(base::ErrorKind::InvalidArgument, "--frames needs a whole number");
            }
            options.frames = static_cast<long>(*parsed);
            continue;
        }
        if (arg == "--lookup-url" || arg == "--probe-url") {
            // An empty value fails both prefix tests, so it is refused here too.
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return base::make_error(base::ErrorKind::InvalidArgument, std::string(arg) + " needs an http(s) address");
            }
            (arg == "--lookup-url" ? options.lookup_url : options.probe_url) = std::string(value);
            continue;
        }
        if (arg == "--story") {
            if (value.empty()) return base::make_error(base::ErrorKind::InvalidArgument, "--story needs a story id");
            options.story = std::string(value);
            continue;
        }
        if (value.empty()) {
            return base::make_error(base::ErrorKind::InvalidArgument, std::string(arg) + " needs a folder");
        }
        (arg == "--data-dir" ? options.data_dir : options.config_dir) = std::string(value);
    }
    return options;
}

}  // namespace app
