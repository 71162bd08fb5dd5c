// MethodTable: the by-name methods of one component class (method name ->
// parameterless member function). Delayed calls and messages by method name
// both look names up here; nothing uses reflection.
//
// A class registers its names once, in a static `register_methods` function,
// and returns its table from `methods()`:
//
//     class Notify : public engine::Component {
//     public:
//         static void register_methods(engine::MethodTable& table) {
//             table.add("Close_Notification_Panel", &Notify::Close_Notification_Panel);
//         }
//         const engine::MethodTable& methods() const override { return engine::methods_of<Notify>(); }
//         void Close_Notification_Panel();
//     };
//
// A derived class calls its base's `register_methods(table)` first to inherit
// the base's names; adding a name again replaces the earlier entry.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Component;

class MethodTable {
public:
    using Invoker = std::function<void(Component&)>;
    struct Entry {
        std::string name;
        Invoker invoke;  // calls the member function on a component of the class
    };

    template <typename C>
    void add(std::string name, void (C::*method)()) {
        static_assert(std::is_base_of_v<Component, C>, "methods belong to components");
        add_entry(std::move(name), [method](Component& component) { (static_cast<C&>(component).*method)(); });
    }

    // The entry of that name, or nullptr. Entries never move after the table
    // is built, so callers may keep the pointer.
    const Entry* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    std::vector<std::string> names() const;

private:
    void add_entry(std::string name, Invoker invoke);
    std::vector<Entry> entries_;
};

// The table of class T, built on first use from T::register_methods and then
// never changed (it holds no state, only names and function pointers).
template <typename T>
const MethodTable& methods_of() {
    static const MethodTable table = [] {
        MethodTable built;
        T::register_methods(built);
        return built;
    }();
    return table;
}

// The table of a class without by-name methods.
const MethodTable& empty_method_table();

}  // namespace engine
