// Reads a story's "Story.xml" into its record tree for the catalogue and the
// story update; a failure is logged and shown as "Story corrupted <id>".
#pragma once

#include <memory>
#include <string>

#include "core/story/story_records.h"
#include "engine/component.h"
#include "engine/weak.h"

class Story_Xml_Deserializer : public engine::Component {
public:
    static engine::Weak<Story_Xml_Deserializer> ins;

    std::shared_ptr<Export> export_;  // `export`: the tree of the last read; empty after a failed read

    // The tree, or empty (the failure is logged and shown for 5 s in red).
    std::shared_ptr<Export> Deserialize_Xml(const std::string& path);

    // The failure report alone, for a document that was fetched and did not read.
    static void Report_Corrupted(const std::string& name, const std::string& reason);

protected:
    void awake() override;
};
