# viewer_glob_library(NAME LIBS ...): a library of every .cpp in the calling
# folder, for the areas where several components land side by side. A folder
# with no sources yet defines no target.
function(viewer_glob_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    viewer_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS})
  endif()
endfunction()
