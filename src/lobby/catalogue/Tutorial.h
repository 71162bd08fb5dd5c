// Developer pieces of the lobby: the `Student` test record, the `Tutorial`
// component that saves it as JSON (key S) and shows it again (key D), and
// `VectorUtil::ToVector`.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/resources.h"
#include "engine/weak.h"
#include "engine/widgets.h"

struct Student {
    Student() = default;
    Student(std::string _student_name, std::string _last_name, int _age, bool _is_male, std::vector<std::string> _friends)
        : student_name(std::move(_student_name)),
          last_name(std::move(_last_name)),
          age(_age),
          is_male(_is_male),
          friends(std::move(_friends)) {}
    std::string student_name;
    std::string last_name;
    int age = 0;
    bool is_male = false;
    std::vector<std::string> friends;
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct VectorUtil {
    // (x, y, width, height) of the rectangle.
    static Vector4 ToVector(const engine::Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
};

class Tutorial : public engine::Component {
public:
    explicit Tutorial(std::string persistent_data_path = {}) : persistent_data_path_(std::move(persistent_data_path)) {}

    engine::Weak<engine::Text> label;

    void Save();  // key S: a sample record to p + "/Student.json"
    void Load();  // key D: the record back onto the label

protected:
    void update() override;

private:
    std::string persistent_data_path_;
};
