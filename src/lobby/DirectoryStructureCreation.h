// Builds the top of the data folder tree - "Zarn360Data" with "Users" and
// "ClientLogos" inside p - when the lobby starts and again after a local-data
// wipe. It creates folders only; every other component forms its own paths
// below them (through platform::join_checked for names from outside).
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/weak.h"

class DirectoryStructureCreation : public engine::Component {
public:
    // Set at creation unless another live instance holds it; a second
    // instance removes its own object (after running the folder test once).
    static engine::Weak<DirectoryStructureCreation> ins;

    static constexpr std::string_view kDataTree = "/Zarn360Data";
    static constexpr std::string_view kUsers = "/Zarn360Data/Users";
    static constexpr std::string_view kClientLogos = "/Zarn360Data/ClientLogos";

    // `persistent_data_path` is p: absolute, a trailing '/' is dropped. It is
    // taken into main_directory_path at creation.
    explicit DirectoryStructureCreation(std::string persistent_data_path = {});

    static void register_methods(engine::MethodTable& table);
    const engine::MethodTable& methods() const override;

    // p, taken at creation.
    std::string main_directory_path;

    // The folder test again, on main_directory_path: after the local-data wipe
    // and the server-settings reset have deleted p.
    void Recreate_Folders();

protected:
    void awake() override;

private:
    // Creates each of the three folders that is missing, in order.
    void Apply_Folder_Test();

    std::string persistent_data_path_;
};
