# Defines content_server_fixture (the C++ side of the test content server) once,
# for the test suites and for the benchmarks, which may be built without them.
if(NOT TARGET content_server_fixture)
  find_package(nlohmann_json REQUIRED)
  add_library(content_server_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/content_server.cpp)
  target_include_directories(content_server_fixture PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(content_server_fixture PUBLIC viewer_flags base nlohmann_json::nlohmann_json)
  target_compile_definitions(content_server_fixture PRIVATE
    CONTENT_SERVER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/content_server.py"
    CONTENT_SERVER_EMBED_PAGE="${CMAKE_CURRENT_LIST_DIR}/embed_page.html")
endif()
