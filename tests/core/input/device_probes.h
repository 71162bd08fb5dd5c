// Receivers for the device tests: a component that logs the controller
// messages it gets, and stand-ins for the web-view gazer, the video controls
// and the mobile web panel behind their seams.
#pragma once

#include <string>
#include <vector>

#include "core/input/input_seams.h"
#include "engine/component.h"

namespace input_test {

using Log = std::vector<std::string>;

// Logs "label.Message" for each controller message it receives.
class MessageProbe : public engine::Component {
public:
    MessageProbe(Log* log, std::string label) : log_(log), label_(std::move(label)) {}

    static void register_methods(engine::MethodTable& table) {
        table.add("OculusAction", &MessageProbe::OculusAction);
        table.add("Oculus_Go_Hover", &MessageProbe::Oculus_Go_Hover);
        table.add("Oculus_Go_Hover_Out", &MessageProbe::Oculus_Go_Hover_Out);
        table.add("Up", &MessageProbe::Up);
        table.add("Down", &MessageProbe::Down);
    }
    const engine::MethodTable& methods() const override { return engine::methods_of<MessageProbe>(); }

    void OculusAction() { note("OculusAction"); }
    void Oculus_Go_Hover() { note("Oculus_Go_Hover"); }
    void Oculus_Go_Hover_Out() { note("Oculus_Go_Hover_Out"); }
    void Up() { note("Up"); }
    void Down() { note("Down"); }

private:
    void note(const char* what) { log_->push_back(label_ + "." + what); }
    Log* log_;
    std::string label_;
};

class FakeWebViewGazer : public engine::Component, public input::WebViewClickTarget {
public:
    explicit FakeWebViewGazer(Log* log) : log_(log) {}
    void Click() override { log_->push_back("web.Click"); }

private:
    Log* log_;
};

class FakeVideoControls : public engine::Component, public input::VideoTimeTarget {
public:
    explicit FakeVideoControls(Log* log) : log_(log) {}
    void Oculus_Change_Video_Time(engine::Vec3 hit_point) override {
        seeks.push_back(hit_point);
        log_->push_back("video.Seek");
    }
    std::vector<engine::Vec3> seeks;

private:
    Log* log_;
};

class FakeWebPanel : public engine::Component, public input::MobileWebPanel {
public:
    bool open = false;
    int closes = 0;
    bool opened() const override { return open; }
    void Close_MWV() override {
        open = false;
        ++closes;
    }
};

}  // namespace input_test
