// Developer aids of the gallery: T logs the captions of a gallery's
// additional data when D goes down; ParseStringTest reads an H5P size text
// when it starts. Neither is reached from the viewing flows.
#pragma once

#include "engine/component.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class T : public engine::Component {
public:
    engine::Weak<engine::Text> text;  // a gallery additional-data array

protected:
    void update() override;
};

class ParseStringTest : public engine::Component {
public:
    engine::Weak<engine::Text> text;  // "... width: 640px; height: 360px;\">..."
    int width = 0;
    int height = 0;

protected:
    void start() override;
};
