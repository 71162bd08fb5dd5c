#include "render/split_layout.h"

namespace render {

SplitAxis split_axis(int size, int max_size) {
    SplitAxis axis;
    if (max_size < 2) max_size = 2;
    if (size <= max_size) {
        axis.count = 1;
        axis.tile = axis.last = axis.stride = size;
        return axis;
    }
    axis.tile = max_size;
    axis.stride = max_size - 1;
    // Tile k covers texels [k * stride, k * stride + tile); the last must reach size - 1.
    axis.count = (size - 1 + axis.stride - 1) / axis.stride;
    axis.last = size - (axis.count - 1) * axis.stride;
    return axis;
}

SplitLayout split_layout(int width, int height, int max_size) {
    return SplitLayout{split_axis(width, max_size), split_axis(height, max_size)};
}

}  // namespace render
