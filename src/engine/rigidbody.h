// Rigidbody: marks a trigger collider's object as a trigger volume, the one
// kind of body this engine moves nothing with: volumes get trigger contacts
// (PhysicsQueries::run_triggers). There is no simulation.
#pragma once

#include "engine/component.h"

namespace engine {

class Rigidbody : public Component {
public:
    bool is_kinematic = true;  // kept for scene set-ups; nothing reads it

protected:
    // Counted by the World's physics queries (their trigger pass).
    void on_world_join() override;
    void on_world_leave() override;
};

}  // namespace engine
