# Defines media_fixtures (videos and MP3s made at run time with libavcodec's
# encoders) once, for the test suites and for the benchmarks, which may be
# built without them. FFmpeg stays private to the fixture.
if(NOT TARGET media_fixtures)
  pkg_check_modules(TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
  add_library(media_fixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/media_fixtures.cpp)
  target_include_directories(media_fixtures PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(media_fixtures PUBLIC viewer_flags PRIVATE PkgConfig::TEST_FFMPEG)
endif()
