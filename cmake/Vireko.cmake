# Helpers shared by the folders' CMakeLists.txt files.
include(GoogleTest)

# vireko_test(<name> SOURCES <files...> LIBS <libs...> [LABEL <label>])
# One GoogleTest executable per source folder; every case is registered with CTest.
# LABEL threads marks suites that the ThreadSanitizer configuration also runs.
function(vireko_test name)
  cmake_parse_arguments(VT "" "LABEL" "SOURCES;LIBS" ${ARGN})
  # Every suite starts headless and alone (tests/support/TestEnvironment.cpp).
  add_executable(${name} ${VT_SOURCES} ${vireko_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${VT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE VIREKO_SOURCE_DIR="${vireko_SOURCE_DIR}"
                                            VIREKO_BINARY_DIR="${vireko_BINARY_DIR}")
  set(label unit)
  if(VT_LABEL)
    set(label ${VT_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label} TIMEOUT 300)
endfunction()

# Where the program and the files that lie beside it (its resources, the language modules)
# are written.
set(VIREKO_PROGRAM_OUTPUT_DIR ${vireko_BINARY_DIR}/bin)
