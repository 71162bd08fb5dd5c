// The device layer's plain pose values in engine types. Quaternions are
// normalised on the way in: a layer may hand out ones that are not quite unit.
#pragma once

#include "engine/quat.h"
#include "engine/vec.h"
#include "platform/device/device_layer.h"

namespace input {

inline engine::Vec3 to_engine(platform::DeviceVec3 v) { return {v.x, v.y, v.z}; }
inline engine::Quat to_engine(platform::DeviceQuat q) { return engine::Quat::normalized_from(q.x, q.y, q.z, q.w); }

}  // namespace input
