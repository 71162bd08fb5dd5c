// TextFocus: which input field receives the typed text. A left press of the
// mouse pointer focuses the enabled InputField on the pressed object, and a
// press anywhere else (on nothing, or on an object without one) clears the
// focus; scene code may focus a field itself. Each frame, in the input phase
// after the pointers, the frame's typed text goes to the focused field.
#pragma once

#include "engine/input.h"
#include "engine/pointers.h"
#include "engine/weak.h"
#include "engine/widgets.h"

namespace engine {

class TextFocus {
public:
    // The focused field; null when none is, or it is gone.
    InputField* focused() const { return focused_.get(); }
    void focus(InputField* field) { focused_ = Weak<InputField>(field); }
    void clear() { focused_.reset(); }

    // Once per frame, after the pointers. A focused field that is disabled
    // or inactive keeps the focus but takes no text.
    void update(const Input& input, const MousePointer& mouse);

private:
    Weak<InputField> focused_;
};

}  // namespace engine
