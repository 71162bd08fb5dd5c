/*
 * Keeps named invokers in a flat list, searched in order by exact name. add_entry holds each name
 * at most once, which is why find can stop at the first match.
 */
#include "engine/method_table.h"

namespace engine {

void MethodTable::add_entry(std::string name, Invoker invoke) {
    for (Entry& entry : entries_) {
        if (entry.name == name) {
            // Replaced in place, so the name keeps its position in names().
            entry.invoke = std::move(invoke);
            return;
        }
    }
    entries_.push_back(Entry{std::move(name), std::move(invoke)});
}

const MethodTable::Entry* MethodTable::find(std::string_view name) const {
    for (const Entry& entry : entries_)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::vector<std::string> MethodTable::names() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) result.push_back(entry.name);
    return result;
}

const MethodTable& empty_method_table() {
    static const MethodTable table;
    return table;
}

}  // namespace engine
