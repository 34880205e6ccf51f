# Conventions shared by the subsystem folders: one static library per folder
# under src/, one GoogleTest executable per folder under tests/.

# qm_add_library(<name> [DEPENDS <targets>...])
# Builds every .cpp of the calling folder into the static library <name>;
# the folder's parent (src/) is the include root, so headers are included
# as "engine/data_file.h".
function(qm_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY QM_LIBRARIES ${name})
endfunction()

# qm_add_test_suite(<name> DEPENDS <targets>...)
# Builds every .cpp of the calling folder into one test executable.
function(qm_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixtures and fuzz seed corpora are read (and rewritten on request) from the source tree.
  target_compile_definitions(${name} PRIVATE QM_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
