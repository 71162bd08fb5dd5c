/*
 * Loads a story document into a record tree, keeps the last good one in a shared pointer, and
 * turns a failed read into a log line and a red on-screen message.
 */
#include "lobby/catalogue/Story_Xml_Deserializer.h"

#include "base/log.h"
#include "core/shell/InfoLabel.h"
#include "engine/singleton.h"

engine::Weak<Story_Xml_Deserializer> Story_Xml_Deserializer::ins;

void Story_Xml_Deserializer::awake() { engine::claim_first(ins, *this); }

namespace {

// The folder holding the file: the text between the last two "/", the story id.
std::string folder_name(const std::string& path) {
    // For "stories/ab12/Story.xml" the slashes are at 12 and 7, so four characters from 8 are
    // taken: "ab12". A path without a folder gives "".
    const std::size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return {};
    const std::size_t before = path.rfind('/', last - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    return path.substr(start, last - start);
}

}  // namespace

void Story_Xml_Deserializer::Report_Corrupted(const std::string& name, const std::string& reason) {
    base::log_debug("CANT DESERIALIZE STORY XML *** " + name + " *** " + reason);
    if (InfoLabel* label = InfoLabel::ins.get())
        label->Activate_Info_Label("Story corrupted " + name, 5.0f, engine::Color::red());
}

std::shared_ptr<Export> Story_Xml_Deserializer::Deserialize_Xml(const std::string& path) {
    auto read = Export::Load_Xml(path);
    if (!read.ok()) {
        Report_Corrupted(folder_name(path), read.error().describe());
        // Dropped so that export_ does not still offer the previous story's tree after a failure.
        export_.reset();
        return nullptr;
    }
    export_ = *read;
    return export_;
}
