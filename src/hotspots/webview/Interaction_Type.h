// How the web-view gazer's scene is driven: only GAZE clicks a panel by dwell;
// with the others the controller's button clicks it.
#pragma once

enum class Interaction_Type {
    GAZE = 0,
    GEAR_VR = 1,
    OCULUS_CONTROLER = 2,
};
