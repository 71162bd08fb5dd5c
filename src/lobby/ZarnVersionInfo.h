// The version label: "v" + the application's version on the object's text.
#pragma once

#include <string>
#include <utility>

#include "engine/component.h"

class ZarnVersionInfo : public engine::Component {
public:
    explicit ZarnVersionInfo(std::string app_version = {}) : app_version_(std::move(app_version)) {}

protected:
    void start() override;

private:
    std::string app_version_;
};
