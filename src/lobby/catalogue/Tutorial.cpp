/*
 * Round-trips a sample record through a JSON file on key presses: Save writes fixed values, and
 * Load reads them back, tolerates absent fields and prints the result on the label. Failures to
 * write, read or parse are logged and leave the label as it was.
 */
#include "lobby/catalogue/Tutorial.h"

#include <nlohmann/json.hpp>

#include "base/log.h"
#include "engine/world.h"
#include "platform/files/file_system.h"

void Tutorial::update() {
    if (world().input().key_down(engine::Key::S)) Save();
    if (world().input().key_down(engine::Key::D)) Load();
}

void Tutorial::Save() {
    const Student student("Ana", "Novak", 21, false, {"Ivo", "Mara", "Luka"});
    const nlohmann::json record = {{"student_name", student.student_name}, {"last_name", student.last_name},
                                   {"age", student.age},                   {"is_male", student.is_male},
                                   {"friends", student.friends}};
    // Load builds the same path, so the two must change together.
    const std::string path = persistent_data_path_ + "/Student.json";
    if (base::Status written = platform::write_text_atomic(path, record.dump()); !written.ok()) {
        base::log_error("Tutorial: " + written.error().describe());
        return;
    }
    base::log_debug("SAVED TO " + path);
}

void Tutorial::Load() {
    // The read is capped at 1 << 20 bytes, which is 1 MiB.
    auto text = platform::read_text(persistent_data_path_ + "/Student.json", 1 << 20);
    if (!text.ok()) {
        base::log_error("Tutorial: " + text.error().describe());
        return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        base::log_error("Tutorial: Student.json is not a record");
        return;
    }
    // An absent key takes the default given here, for example age 0.
    Student student(record.value("student_name", ""), record.value("last_name", ""), record.value("age", 0),
                    record.value("is_male", false), {});
    if (auto friends = record.find("friends"); friends != record.end() && friends->is_array())
        for (const auto& name : *friends)
            if (name.is_string()) student.friends.push_back(name.get<std::string>());
    std::string shown = student.student_name + " " + student.last_name + "\n Age " + std::to_string(student.age) +
                        "\n Male " + (student.is_male ? "True" : "False") + "\n Friends ";
    for (const std::string& name : student.friends) shown += "\n" + name;
    if (engine::Text* t = label.get()) t->text = shown;
    base::log_debug(*text);
}
