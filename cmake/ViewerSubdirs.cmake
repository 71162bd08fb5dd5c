# viewer_add_subdirectories(): adds every direct sub-folder that has a
# CMakeLists.txt, in name order, so that a new area of the tree joins the build
# without anyone editing its parent.
function(viewer_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  # Folders already added by an explicit add_subdirectory line are skipped.
  get_property(added DIRECTORY PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    if(${CMAKE_CURRENT_SOURCE_DIR}/${child} IN_LIST added)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
