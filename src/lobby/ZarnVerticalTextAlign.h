// Stacks the text children of its UI rectangle from the top, each as tall as
// its text needs at the width of the rectangle two levels up. Nothing in the
// system calls UpdateLayout; it acts when bound to a control.
#pragma once

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/weak.h"

class ZarnVerticalTextAlign : public engine::Component {
public:
    // The instance that registered last at start.
    static engine::Weak<ZarnVerticalTextAlign> instance;

    engine::Weak<engine::RectTransform> _rectTransform;  // its own UI rectangle (found at start when unset)
    engine::Rect _rect{-1.0f, -1.0f, -1.0f, -1.0f};      // the rectangle last seen

    // Lays out the live instance's children.
    static void UpdateLayout();

protected:
    void start() override;

private:
    void layout();
};
