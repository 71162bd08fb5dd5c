// Lays out a preview's title, author and description one under the other,
// from the heights their texts take, 0.1 s after the texts change (the text
// rectangles have their new heights by then).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class KeshTAD : public engine::Component {
public:
    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    engine::Weak<engine::Text> title, auth, desc;
    engine::Weak<engine::RectTransform> title_rt, auth_rt, desc_rt, desc_label_rt, content_rt, content_2D;
    float author_y_offset = 10.0f;
    float desc_y_offset = 20.0f;
    engine::Weak<engine::Object> up_arrow, down_arrow;
    bool is_3D_menu = false;
    // The text rectangles take their texts' preferred heights before each
    // layout (a content-size fitter's work); false keeps the heights as set.
    bool fit_text_heights = true;

    void Inject_Data(const std::string& _title, const std::string& _author, const std::string& _desc);
    void Inject_Data_2D(const std::string& _title, const std::string& _author, const std::string& _desc);
    void Update_UI();
    void Update_UI_Elements();
    void Update_UI_Elements_2D();

private:
    void fit_heights();
};
