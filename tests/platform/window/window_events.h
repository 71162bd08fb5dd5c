// Stand-ins for the OS in window tests: events pushed into SDL's queue, which
// the window's pump then reads as it would the real ones.
#pragma once

#include <SDL.h>

namespace window_events {

inline void push_key(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

inline void push_button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

inline void push_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

inline void push_finger(Uint32 type, SDL_FingerID id) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    SDL_PushEvent(&e);
}

}  // namespace window_events
