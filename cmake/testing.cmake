# Test helpers shared by every test folder.
find_package(GTest REQUIRED)
include(GoogleTest)

# Driver-manager tests load libcv0 into processes that were not built with the
# sanitizers (isql, python3); they need the runtime preloaded.
set(CV_PRELOAD "")
if(CV_SANITIZE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CV_PRELOAD "${asan}:${ubsan}")
endif()

# Environment for any test that runs the driver or the sandbox.
set(CV_TEST_ENV
  "CV_DRIVER=$<TARGET_FILE:cv0>"
  "CV_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "CV_BINARY_DIR=${PROJECT_BINARY_DIR}"
  "CV_PRELOAD=${CV_PRELOAD}"
  "PYTHON=/usr/bin/python3")

set(CV_TEST_WRAPPER ${PROJECT_BINARY_DIR}/test-env)
set(wrapper "#!/bin/sh\n")
foreach(kv ${CV_TEST_ENV})
  string(APPEND wrapper "export '${kv}'\n")
endforeach()
string(APPEND wrapper "exec \"$@\"\n")
file(GENERATE OUTPUT ${CV_TEST_WRAPPER} CONTENT "${wrapper}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)

# cv_gtest(<name> <libs...>): one GoogleTest program from every .cpp in the
# calling folder, each test case registered with CTest. Its tests, like
# cv_pytest's, come after the sandbox's data sets are generated
# (sandbox_data_cache). A test links the
# module it tests, which brings the modules below it in layer order. The
# modules form no cycle, so a link group ("$<LINK_GROUP:RESCAN,...>") some
# folder may still name is linked as its plain list of libraries.
function(cv_gtest name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${CV_WARNINGS})
  set(libs "")
  foreach(lib ${ARGN})
    if(lib MATCHES "^\\$<LINK_GROUP:RESCAN,(.*)>$")
      string(REPLACE "," ";" group "${CMAKE_MATCH_1}")
      list(APPEND libs ${group})
    else()
      list(APPEND libs ${lib})
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main Threads::Threads)
  # Discovered tests lose all but the first item of a list-valued
  # ENVIRONMENT, so they run through a wrapper that exports the whole set.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CV_TEST_WRAPPER})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES FIXTURES_REQUIRED sandbox_data)
endfunction()

# cv_pytest(<name> <script> [args...]): a Python test run with Debian's python3.
function(cv_pytest name script)
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${CV_TEST_ENV}"
                       FIXTURES_REQUIRED sandbox_data)
endfunction()
