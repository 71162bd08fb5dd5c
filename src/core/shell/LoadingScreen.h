// LoadingScreen: a progress panel with a fill bar and a "loading..." text,
// for the scene's controls and animations. LobbyTextureForcer puts a fixed
// texture on a material when it is created.
#pragma once

#include "core/shell/Material.h"
#include "engine/component.h"
#include "engine/method_table.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

class LoadingScreen : public engine::Component {
public:
    static engine::Weak<LoadingScreen> ins;  // the newest
    static constexpr float kTurnOffDelaySeconds = 2.0f;

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override { return engine::methods_of<LoadingScreen>(); }

    engine::Weak<engine::Object> screen;
    engine::Weak<engine::Text> process_value;
    engine::Weak<engine::Image> fill_bar;

    // The text shows `value` as it stands with a "%" after it ("loading...
    // 0.5%" for half); the bar takes the same number as its fill amount.
    void Update_Loading_Screen(float value);
    void Turn_Screen_Loading_Off();
    void Turn_Off();

protected:
    void awake() override;
};

class LobbyTextureForcer : public engine::Component {
public:
    shell::MaterialHandle material;
    engine::TextureHandle lobby_texture;

protected:
    void awake() override;
};
