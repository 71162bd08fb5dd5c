// KeshHtmlParser: a developer component that shows its `html_text` in its
// text widget after creation. No part of the hotspot flow.
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class KeshHtmlParser : public engine::Component {
public:
    std::string html_text;             // set on the component
    engine::Weak<engine::Text> label;  // set on the component

protected:
    void start() override;
};
