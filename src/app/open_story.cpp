/*
 * Turns a story id into a loaded session and a request for the player scene. The id, the session,
 * the file and its parsing are checked in that order, and each failure returns before the session
 * is changed.
 */
#include "app/open_story.h"

#include <memory>

#include "app/app_context.h"
#include "app/player_scene.h"
#include "base/log.h"
#include "core/story/ScenesManager.h"
#include "core/story/Story_MetaData.h"
#include "engine/world.h"
#include "platform/files/file_system.h"

namespace app {

namespace {

// A story id names one folder under Users: it may not climb out of it.
bool plain_folder_name(const std::string& id) {
    // "." and ".." contain no separator, so the character search below would let them through.
    // That search gives its length, 3, because the set ends in a NUL that would otherwise cut it
    // short.
    if (id.empty() || id == "." || id == "..") return false;
    return id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

}  // namespace

base::Status open_story(engine::World& world, AppContext& context, const std::string& id) {
    if (!plain_folder_name(id))
        return base::make_error(base::ErrorKind::InvalidArgument, "not a story id: \"" + id + "\"");
    ScenesManager* session = ScenesManager::ins.get();
    if (!session) return base::make_error(base::ErrorKind::Internal, "no story session: load the lobby first");
    const std::string folder = context.data_folder.path() + "/Zarn360Data/Users/" + id;
    const std::string xml_path = folder + "/Story.xml";
    if (!platform::file_exists(xml_path))
        return base::make_error(base::ErrorKind::NotFound, "no downloaded story at " + folder);
    auto tree = Export::Load_Xml(xml_path);
    if (!tree.ok()) return tree.error();
    auto metadata = std::make_shared<Story_MetaData>(folder + "/thumb.jpg", tree.value(), id, folder, xml_path);
    // The session must hold the story before the player scene is requested, as it outlives the
    // lobby and carries the story across.
    session->Initialize_Scenes(folder, metadata);
    session->last_opened_guid = id;
    base::log_debug("opening story " + id);
    return world.load_scene(kPlayerScene);
}

}  // namespace app
