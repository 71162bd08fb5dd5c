// Which build this is, set on PlatformCheck in the scene.
#pragma once

enum class Current_Platform {
    OCULUS = 0,
    ANDROID = 1,
    IOS = 2,
    WINDOWS = 3,
};
