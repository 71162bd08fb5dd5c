// A gazeable control for the tests: its actions append their name to a shared log.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"

namespace input_test {

class ControlProbe : public engine::Component {
public:
    std::vector<std::string>* log = nullptr;
    std::string label = "control";

    static void register_methods(engine::MethodTable& table) {
        table.add("Open_Popup", &ControlProbe::Open_Popup);
        table.add("On_Pointer_Exit", &ControlProbe::On_Pointer_Exit);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<ControlProbe>(); }

    void Act() { note("Act"); }
    void Other() { note("Other"); }
    void Open_Popup() { note("Open_Popup"); }
    void On_Pointer_Exit() { note("On_Pointer_Exit"); }

private:
    void note(const char* what) {
        if (log) log->push_back(label + "." + what);
    }
};

}  // namespace input_test
