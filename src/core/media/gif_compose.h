// The composition of a parsed GIF into frames, with the image data either in
// the record or left in the parsed bytes. The entry and the fuzz target use
// it; GifProtocol::GetFrames is the interface.
#pragma once

#include <cstdint>

#include "core/media/GifProtocol.h"

namespace GifPlayer::detail {

// `source` is the bytes `gif` was parsed from when the parse left the image
// data in them (GraphicsInterchangeFormat::Parse without keepPixelBytes),
// else nullptr.
base::Result<GifProtocol::FrameList> compose(const GifProtocol::GraphicsInterchangeFormat& gif,
                                             const GifLimits& limits, const uint8_t* source);

}  // namespace GifPlayer::detail
