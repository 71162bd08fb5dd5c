// The kinds of hotspot, shared by the story session, the hotspots and the
// player. Values are numbered as listed.
#pragma once

enum class Hotspot_Type {
    NONE = 0,
    POV = 1,
    TRANSITION = 2,
    AUTO_TRANSITION = 3,
    INFO = 4,
    INFO_TXT_ONLY = 5,
    URL = 6,
    GUID_POINT = 7,
    BG_AUDIO = 8,
    SPATIAL_AUDIO = 9,
    VIDEO_LOOP = 10,
    VIDEO_STOP_AUTO_PLAY = 11,
    IMAGE = 12,
    IMAGE_ONLY = 13,
    TEXT_ON_CANVAS = 14,
    VIDEO = 15,
    HTML = 16,  // no kind code yields it
    QUESTION = 17,
    H5P = 18,
    FINISH = 19,
};
