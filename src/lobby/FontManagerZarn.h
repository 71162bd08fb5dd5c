// The font families that hotspot titles choose by a number counted from 1.
// A small list of the text renderer's font handles, filled by the scene; the
// renderer's own registry decides how a handle is drawn.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/resources.h"
#include "engine/weak.h"

struct Font_Zarn {
    std::string name;
    std::vector<engine::FontHandle> font;  // the family's font assets; the first is used
    int default_size = 14;
};

class FontManagerZarn : public engine::Component {
public:
    // The newest instance takes it.
    static engine::Weak<FontManagerZarn> ins;

    std::vector<Font_Zarn> fonts;

    // Family `number` (from 1), or null when the number is outside the list or
    // the family has no font asset: both fail the caller's set-up alike.
    const Font_Zarn* family(int number) const;

protected:
    void awake() override;
};

// The version label: "v" + the application's version on the object's text.
class ZarnVersionInfo : public engine::Component {
public:
    explicit ZarnVersionInfo(std::string app_version = {}) : app_version_(std::move(app_version)) {}

protected:
    void start() override;

private:
    std::string app_version_;
};
