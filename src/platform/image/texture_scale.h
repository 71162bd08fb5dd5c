// TextureScale: resizes a texture in place, bilinear or nearest-pixel, with
// the result rows split over worker threads while the calling thread takes
// the last slice and then waits for the others. Main thread callers only; one
// resize runs at a time.
#pragma once

#include "base/result.h"
#include "platform/image/texture.h"

namespace platform {

class TextureScale {
public:
    // A size of 0 or one refused by Texture::create is an error and leaves
    // `tex` unchanged; an empty source is an error too.
    static base::Status Bilinear(Texture& tex, int newWidth, int newHeight);
    static base::Status Point(Texture& tex, int newWidth, int newHeight);

private:
    static base::Status ThreadedScale(Texture& tex, int newWidth, int newHeight, bool useBilinear);
};

}  // namespace platform
