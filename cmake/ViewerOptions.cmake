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
endif()

# viewer_library(NAME SOURCES ... [LIBS ...]): a static library of the project,
# with the shared flags and src/ on its include path.
function(viewer_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC viewer_flags ${ARG_LIBS})
endfunction()
