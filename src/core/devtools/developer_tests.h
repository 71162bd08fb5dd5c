// Developer aids: each logs what it tries out when its key goes down (or,
// for EventTest, when the pointer clicks, enters or leaves its object).
// None is reached from the viewing flows.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/rect_transform.h"
#include "engine/weak.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace engine {
class MeshFilter;
}

// Adds a pointer-event trigger with click "1", enter "2" and exit "3".
class EventTest : public engine::Component {
public:
    void Test_1();
    void Test_2();
    void Test_3();

protected:
    void start() override;
};

// On A: "case is " + i for 1 or 2, "It IS " + i for 3 or 4.
class SwitchTest : public engine::Component {
public:
    int i = 0;

protected:
    void update() override;
};

// On A: lays `number` thumbnail copies out in rows, as the gallery does.
class PosTest : public engine::Component {
public:
    int number = 0;
    engine::Template radial_thumb;  // builds one thumbnail
    engine::Template row_template;  // builds one row (a RectTransform on its root)
    std::vector<engine::Weak<engine::Object>> thumbs;
    engine::Weak<engine::RectTransform> radial_thumbs_holder;
    engine::Weak<engine::Object> container;  // where copies are made first
    engine::Weak<engine::RectTransform> previous_thumb;
    std::vector<engine::Weak<engine::RectTransform>> containers;
    std::vector<engine::Weak<engine::RectTransform>> thumbs_rects;
    float thumb_width_with_offset = 80.0f;
    float container_y = 0.0f;
    int last_ind = 0;

    void PositiomThem();
    void Reset_Poitions();
    void Generate_Thumbs();
    void Generate_Containers();
    void Position_The_Thumbs(engine::RectTransform& row, int n);

protected:
    void update() override;
};

// On U: markers at vertices v_1 and v_2 of the mesh and a bar between them.
class VertexTest : public engine::Component {
public:
    engine::Weak<engine::MeshFilter> mesh_filter;
    engine::Template small_cube;  // builds one marker
    int v_1 = 0, v_2 = 1;
    std::vector<engine::Weak<engine::Object>> cubes;
    engine::Weak<engine::RectTransform> image_rect;

    void Up_date();

protected:
    void update() override;
};

// On R (or RE): sums the font's advances of the text's characters.
class textmeshprotest : public engine::Component {
public:
    engine::Weak<engine::Text> tm;
    float capital_c_width = 0.0f, small_c_width = 0.0f, width = 0.0f;
    engine::Weak<engine::RectTransform> rect;
    // The font's advance of one character (the scene sets it from its text
    // engine); 0 for every character without one.
    std::function<float(char32_t)> f;

    void RE();
    void FR();

protected:
    void update() override;
};
