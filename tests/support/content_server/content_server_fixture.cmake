# Defines content_server_fixture (the C++ side of the local content server,
# server/content_server.py) once, for the test suites and for the benchmarks,
# which may be built without them. Options::demo serves the demo content the
# build writes (tools/demo_content).
if(NOT TARGET content_server_fixture)
  find_package(nlohmann_json REQUIRED)
  add_library(content_server_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/content_server.cpp)
  target_include_directories(content_server_fixture PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(content_server_fixture PUBLIC viewer_flags base nlohmann_json::nlohmann_json)
  target_compile_definitions(content_server_fixture PRIVATE
    CONTENT_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/server/content_server.py"
    CONTENT_SERVER_EMBED_PAGE="${PROJECT_SOURCE_DIR}/server/embed_page.html"
    CONTENT_SERVER_DEMO_CONTENT="${VIEWER_DEMO_CONTENT}")
  add_dependencies(content_server_fixture demo_content)
endif()
