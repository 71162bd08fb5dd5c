// ContentTextFitter: a developer component that sizes a rectangle to its
// text. Every frame it reads the label's rectangle size; the key I injects
// `text`, and 0.1 s after an injection the parent rectangle takes the label's
// size plus the padding. No part of the hotspot flow.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class ContentTextFitter : public engine::Component {
public:
    engine::Weak<engine::Text> label;            // set on the component
    engine::Weak<engine::RectTransform> label_rect;
    engine::Weak<engine::RectTransform> my_rect;
    std::string text;                            // what key I injects
    float width = 0.0f;                          // the label rectangle's size, read every frame
    float height = 0.0f;
    float horizontal_padding = 0.0f;
    float vertical_padding = 0.0f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    void Inject_Text(const std::string& _text);
    void Update_Parent_Size();

protected:
    void update() override;
};
