// What a restarted viewer removes before anything else: the leftovers of a
// run that was killed. It never touches what a running instance still holds.
#pragma once

#include <string>

#include "platform/files/data_folder.h"

namespace downloads {

// Removes the story buffer ("Zarn360Data/story.zip", whole or partial) when no
// download holds it, the extractor's temporaries at the top of each story's
// media folder, the atomic writer's temporaries anywhere in the data folder
// and at the top of the settings folder, and the media of every story whose
// download did not finish. The number of partial files removed (the
// unfinished stories not counted).
int remove_killed_run_leftovers(const platform::DataFolder& data_folder, const std::string& settings_folder);

}  // namespace downloads
