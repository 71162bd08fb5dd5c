#include "app/lobby_ui.h"

#include "app/app_context.h"
#include "core/input/canvas_view_mode.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/widgets.h"
#include "lobby/ZarnVersionInfo.h"
#include "lobby/window_placement.h"
#include "render/text/FontManagerZarn.h"

namespace app {

namespace {

// VR view: the layout 3.2 m wide, 3 m ahead of the camera at the origin.
constexpr float kPanelDistance = 3.0f;
constexpr float kPanelWidthMetres = 3.2f;

// The status line: a single centred line at the foot of the window, below
// the sign-in panel and the story preview.
constexpr engine::Vec2 kInfoLabelSize{1000.0f, 40.0f};
constexpr float kInfoLabelY = 28.0f;  // its centre above the window's lower edge
constexpr int kInfoLabelMinFont = 12;  // two lines of this fit the line's height

// The version label: small and soft in the window's lower-right corner,
// clear of the status line's ends (its 1000 units stop 140 short of the edge).
constexpr engine::Vec2 kVersionSize{110.0f, 24.0f};
constexpr engine::Vec2 kVersionInset{10.0f, 8.0f};
constexpr int kVersionFont = 16;
const engine::Color kVersionColour{0.75f, 0.77f, 0.82f, 0.9f};

const engine::Color kFocusColour = engine::Color::from_bytes(0x2F, 0x80, 0xED);
constexpr float kFocusLine = 3.0f;

// The anchors stretch a bar along one edge and size_delta adds its thickness across it. The pivot
// lies on that same edge, so the line grows inwards: "top" gets the full width, 3 units high,
// hanging down from the upper edge.
engine::Object& bar(engine::World& world, engine::Object& frame, const char* name, engine::Vec2 anchor_min,
                    engine::Vec2 anchor_max, engine::Vec2 pivot, engine::Vec2 size_delta) {
    engine::Object& object = world.create_object(name, &frame);
    auto& rect = object.add_component<engine::RectTransform>();
    rect.anchor_min = anchor_min;
    rect.anchor_max = anchor_max;
    rect.pivot = pivot;
    rect.size_delta = size_delta;
    object.add_component<engine::Image>().color = kFocusColour;
    return object;
}

// A frame of four lines on the edges of `field`'s rect, hidden until focused.
engine::Object& focus_frame(engine::World& world, engine::InputField& field) {
    engine::Object& frame = world.create_object("focus_frame", &field.object());
    auto& rect = frame.add_component<engine::RectTransform>();
    rect.anchor_min = {0.0f, 0.0f};
    rect.anchor_max = {1.0f, 1.0f};
    rect.size_delta = {0.0f, 0.0f};
    bar(world, frame, "top", {0, 1}, {1, 1}, {0.5f, 1.0f}, {0.0f, kFocusLine});
    bar(world, frame, "bottom", {0, 0}, {1, 0}, {0.5f, 0.0f}, {0.0f, kFocusLine});
    bar(world, frame, "left", {0, 0}, {0, 1}, {0.0f, 0.5f}, {kFocusLine, 0.0f});
    bar(world, frame, "right", {1, 0}, {1, 1}, {1.0f, 0.5f}, {kFocusLine, 0.0f});
    frame.set_active(false);
    return frame;
}

}  // namespace

void use_lobby_scaling(engine::Canvas& canvas) {
    canvas.scale_mode = engine::CanvasScaleMode::FitInsideScreen;
    canvas.reference_resolution = {kLobbyLayoutWidth, kLobbyLayoutHeight};
}

void FocusFrames::update() {
    const engine::InputField* focused = world().text_focus().focused();
    for (const auto& [field, frame] : frames) {
        engine::Object* shown = frame.get();
        if (!shown) continue;
        // With no focus, `focused` is null, and a destroyed field also reads as null; without the
        // first test the two would match and light the frame.
        const bool on = field.get() != nullptr && field.get() == focused;
        if (shown->active_self() != on) shown->set_active(on);
    }
}

void build_lobby_ui(engine::World& world, engine::Object& lobby, const AppContext& context) {
    auto* rect = lobby.get_component<engine::RectTransform>();
    if (!rect) rect = &lobby.add_component<engine::RectTransform>();
    rect->set_size({kLobbyLayoutWidth, kLobbyLayoutHeight});
    if (!lobby.get_component<engine::Canvas>()) {
        engine::Canvas& canvas = lobby.add_component<engine::Canvas>();
        use_lobby_scaling(canvas);
        CanvasViewMode& mode = lobby.add_component<CanvasViewMode>();
        mode.canvas = engine::Weak<engine::Canvas>(canvas);
        mode.place_in_world = true;
        mode.world_position = {0.0f, 0.0f, kPanelDistance};
        mode.world_scale = kPanelWidthMetres / kLobbyLayoutWidth;
    }

    for (engine::Object* child : lobby.children()) {
        if (child->name() != "Info Label") continue;
        if (auto* label_rect = child->get_component<engine::RectTransform>()) {
            label_rect->anchor_min = label_rect->anchor_max = {0.5f, 0.0f};
            label_rect->size_delta = kInfoLabelSize;
            label_rect->set_anchored_position({0.0f, kInfoLabelY});
        }
        // A long result (a transfer error with its address) stays on the line.
        if (auto* text = child->get_component<engine::Text>()) {
            text->best_fit = true;
            text->min_font_size = kInfoLabelMinFont;
        }
    }

    engine::Object& version = world.create_object("Version", &lobby);
    version.add_component<engine::RectTransform>().set_size(kVersionSize);
    lobby_layout::pin(version, {1.0f, 0.0f}, kVersionInset);
    engine::Text& version_text = version.add_component<engine::Text>();
    version_text.font_size = kVersionFont;
    version_text.color = kVersionColour;
    version_text.alignment = engine::TextAnchor::LowerRight;
    version_text.word_wrap = false;
    version.add_component<ZarnVersionInfo>(VIEWER_VERSION);

    FocusFrames& frames = world.create_object("FocusFrames", &lobby).add_component<FocusFrames>();
    for (engine::InputField* field : lobby.get_components_in_children<engine::InputField>(true))
        frames.frames.emplace_back(engine::Weak<engine::InputField>(field), focus_frame(world, *field).weak());

    FontManagerZarn& fonts = world.create_object("FontManagerZarn", &lobby).add_component<FontManagerZarn>();
    for (const engine::FontHandle& font : context.font_families) {
        if (!font) continue;
        fonts.fonts.push_back(Font_Zarn{font->name, {font}, 14});
    }
}

}  // namespace app
