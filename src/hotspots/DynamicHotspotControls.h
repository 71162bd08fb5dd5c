// Hotspots that follow the scene video's time: DynamicHotspotControls on a
// hotspot object holds its keyframes and time window, turns it on and off,
// moves it from keyframe to keyframe each frame and resets or jumps it with
// the video; DynamicHotspotsController is the scene's register of them, which
// the player driver drives with the video's time.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/vec.h"
#include "engine/weak.h"
#include "hotspots/KeyFrames.h"
#include "hotspots/hotspot_registries.h"

class Generic_Hotspot;
class HotspotsCreator;

class DynamicHotspotControls : public engine::Component {
public:
    engine::Weak<Generic_Hotspot> generic_hotspot;
    std::vector<KeyFrames> nodes;  // document order
    int current_keyframe_index = 0;
    float speed = 1.0f;  // scene units per second; infinite for a leg of no duration
    bool on = false;
    bool initialized = false;
    float fade_in_time = 0.0f, fade_out_time = 0.0f;
    engine::Vec3 starting_position{};
    float current_time = 0.0f;
    float jump_distance = 0.0f;
    // The viewer closed the hotspot since the last reset or jump: a resume
    // then leaves it closed rather than opening it by itself again.
    bool closed_by_viewer = false;

    void Init(float _fade_in_time, float _fade_out_time);
    void Enable_Fade_Only(float _fade_in_time, float _fade_out_time);
    void Time_Check(float _current_time);
    void Turn_On();
    void Reset_Hotspot();
    void Jump_To_Time(double _time_to_jump);
    void Pause_Interpolation();
    void Resume_Interpolation();
    // The interaction calls this when the viewer closes the hotspot.
    void Note_Closed_By_Viewer() { closed_by_viewer = true; }
    static float Distance(engine::Vec3 _a, engine::Vec3 _b);

protected:
    void update() override;

private:
    void register_with_controller();
    void watch_open_state(const Generic_Hotspot& hotspot);
    bool seen_open_ = false;
    bool registered_ = false;
};

class DynamicHotspotsController : public engine::Component {
public:
    static engine::Weak<DynamicHotspotsController> ins;  // newest wins
    std::vector<engine::Weak<DynamicHotspotControls>> all_dynamic_hotspots;
    // Whose hotspot lists are adopted at start; HotspotsCreator::ins when unset.
    engine::Weak<HotspotsCreator> creator;
    // Closes an open hotspot's popup on a reset; without one the
    // interaction's own close runs, its delayed second step at once.
    std::function<void(Generic_Hotspot&)> close_open_popup;
    // A question hotspot forgets that it was answered.
    std::function<void(Generic_Hotspot&)> forget_answer;

    // Puts a DynamicHotspotControls on every live hotspot of the list and
    // sets it up (keyframes, or the time window only); a hotspot set up
    // already is left as it is.
    void Adopt(const hotspots::HotspotRegistries& registries);

    void Update_Time_State(float _current_video_time);
    void Pause_Dynamic_Hotspots();
    void Resume_Dynamic_Hotspots();
    void Reset_Dynamic_Hotspots();
    void Jump_To_Time(double _time);

protected:
    void awake() override;
    void start() override;

private:
    template <typename Step>
    void for_each_live(Step step);
};
