# Compiler flags shared by every target of the project: warnings, and the
# sanitizers the test build runs under.
add_library(viewer_flags INTERFACE)
target_compile_options(viewer_flags INTERFACE -Wall -Wextra)
if(VIEWER_WERROR)
  target_compile_options(viewer_flags INTERFACE -Werror)
endif()
if(VIEWER_SANITIZE)
  target_compile_options(viewer_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(viewer_flags INTERFACE -fsanitize=address,undefined)
  # Every executable carries the sanitizer's default options (see the file).
  target_sources(viewer_flags INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp>)
endif()

# viewer_export_headers(NAME): gives a library of src/ an include folder of its
# own, build/include/<NAME>, holding one link: <its folder below src> -> its
# source folder (build/include/engine/engine -> src/engine). Includes keep
# their spelling relative to src/ ("engine/world.h"), and a target sees only
# the headers of itself and of the libraries it links: an include across the
# layers that the target does not link fails to compile. Folders outside src/
# (test fixtures) set their include paths themselves.
function(viewer_export_headers name)
  file(RELATIVE_PATH below_src ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(below_src STREQUAL "" OR below_src MATCHES "^\\.\\.")
    return()
  endif()
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${below_src} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${root}/${below_src})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${below_src} SYMBOLIC)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()

# viewer_library(NAME [SOURCES ...] [LIBS ...]): a static library of the
# project (a header-only INTERFACE library when it has no sources), with the
# shared flags and its own include folder (see viewer_export_headers). LIBS
# are public: a library's headers may include the headers of what it links.
function(viewer_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC viewer_flags ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE viewer_flags ${ARG_LIBS})
  endif()
  viewer_export_headers(${name})
endfunction()
