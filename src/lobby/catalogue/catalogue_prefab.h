// The lobby's story UI, built from engine objects and widgets: the story bar
// (blocks of six thumbnails, arrows), the preview strip with its two segments
// and the buttons by download state, the delete confirmation, the
// "downloading stories" label, and the catalogue that fills the bar. Laid out
// for a 1920 x 1080 reference screen; the same layout goes on a world-space
// panel in front of the viewer for VR.
#pragma once

#include "engine/canvas.h"
#include "engine/object.h"
#include "engine/world.h"
#include "lobby/catalogue/catalogue_seams.h"

class HorizontalThumbPreview;
class PanelSlider;
class PreviewDownloadControls;
class StoriesHorizontalBar;
class Story3DListing;
class StoryPreviewPanel;
class StoriesVerticalBar;

namespace catalogue {

struct LobbyUiSettings {
    bool world_space = false;        // VR: a panel 9 m in front of the viewer instead of the screen overlay
    float world_units_per_pixel = 0.005f;
};

struct LobbyUi {
    engine::Object& canvas;
    Story3DListing& listing;
    StoriesHorizontalBar& bar;
    StoryPreviewPanel& preview;
    HorizontalThumbPreview& strip;
    PreviewDownloadControls& controls;
    PanelSlider& panels;
};

// The flat (2D) lobby of phones: one column of stories between the author
// logo and footer, the preview as a panel that slides in over it through the
// panel stack, with the close control, the quit question and the view-mode
// buttons. Laid out for a 1080 x 1920 portrait reference screen.
struct FlatLobbyUi {
    engine::Object& canvas;
    Story3DListing& listing;
    StoriesVerticalBar& bar;
    StoryPreviewPanel& preview;
    PreviewDownloadControls& controls;
    PanelSlider& panels;
};

FlatLobbyUi build_flat_lobby_story_ui(engine::World& world, engine::Object* parent, CatalogueServices services,
                                      DownloadSessionHooks hooks);

// Builds the lobby's story UI under `parent` (may be null).
LobbyUi build_lobby_story_ui(engine::World& world, engine::Object* parent, CatalogueServices services,
                             DownloadSessionHooks hooks, const LobbyUiSettings& settings = {});

}  // namespace catalogue
