// ShelfPacker: places rectangles left to right in rows ("shelves") as tall
// as their tallest rectangle, with a padding of empty texels around each
// so that bilinear sampling does not bleed between neighbours. The atlas
// that owns it decides how tall the texture is and what to do when a
// rectangle does not fit.
#pragma once

#include <algorithm>

namespace render {

class ShelfPacker {
public:
    ShelfPacker(int width, int padding) : width_(width), padding_(padding) { restart(); }

    // Forgets every place handed out.
    void restart() {
        x_ = y_ = padding_;
        shelf_height_ = 0;
    }
    // Starts a new shelf when a rectangle `width` wide no longer fits on
    // this one, and gives the rows (from the bottom, padding included) the
    // texture needs for a rectangle `height` high to go there.
    int rows_for(int width, int height) {
        if (x_ + width + padding_ > width_) {
            y_ += shelf_height_ + padding_;
            x_ = padding_;
            shelf_height_ = 0;
        }
        return y_ + height + padding_;
    }
    // Hands out the place rows_for was asked about, once it fits.
    void take(int width, int height, int& x, int& y) {
        x = x_;
        y = y_;
        x_ += width + padding_;
        shelf_height_ = std::max(shelf_height_, height);
    }
    // The rows holding anything handed out so far, padding included.
    int rows_used() const { return y_ + shelf_height_ + padding_; }

private:
    int width_;
    int padding_;
    int x_ = 0;             // next free column on the current shelf
    int y_ = 0;             // bottom of the current shelf
    int shelf_height_ = 0;  // tallest rectangle on the current shelf
};

}  // namespace render
