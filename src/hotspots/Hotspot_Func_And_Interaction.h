// Hotspot_Func_And_Interaction: the hotspot's interaction component. This is
// the part the set-up writes and calls - the click method name, open, the
// title grow, turning the hotspot off - and is a stand-in for the full
// interaction (pop-up panels, web content, transitions), which extends it.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/weak.h"

class Generic_Hotspot;
class Hotspot_Initializer;

class Hotspot_Func_And_Interaction : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<Hotspot_Func_And_Interaction>(); }

    // The method a click or controller action runs ("Open_Popup", ...);
    // empty until the kind's set-up sets it.
    std::string function_name_to_trigger;
    engine::Weak<Generic_Hotspot> generic_hotspot;
    engine::Weak<Hotspot_Initializer> hotspot_initializer;
    bool title_grown = false;

    // Marks the hotspot open and runs its open callback; an open hotspot is
    // not opened again.
    void Open_Popup();
    // Opens at once when auto_open is 1 and there is no fade-in time.
    void Auto_Open();
    // Hides the icon and title and disables the icon's collider.
    void Turn_Off_Hotspot();
    void Grow_Title();
    // The transition and browser actions belong to the interaction and
    // transition components; here they are logged.
    void Load_Next_Media();
    void Start_Browser();
    void Resume_360_Video();
};
