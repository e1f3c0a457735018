# Build helpers shared by every folder. Folders are found, not listed, so that each
# subsystem owns its own CMakeLists.txt and nobody edits a shared list to add one.

# add_subdirectory() for every child folder of the current one that has a CMakeLists.txt.
function(zv_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The same for a named folder that may not have a CMakeLists.txt of its own yet.
function(zv_add_subdirs_of dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# The environment every test runs in: no display, no sandbox for the web engine (CI runs as root),
# a fixed locale. Tests set their own registry root, paths and clock.
set(ZV_TEST_ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "LANG=C.UTF-8"
    "LC_ALL=C.UTF-8")

# zv_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [XVFB] [CORE | MAIN <target>])
# One GoogleTest executable per module; each case is a CTest test with a time-out, so a modal
# window that nobody answers fails instead of hanging the run. The main is a widget application
# (zvtestmain); CORE gives a headless test a core application that loads no widgets; MAIN names
# another main, such as the program's window tests' zvapptestmain.
function(zv_test name)
  cmake_parse_arguments(T "XVFB;CORE" "TIMEOUT;MAIN" "SOURCES;LIBS" ${ARGN})
  if(T_CORE)
    set(T_MAIN zvtestmaincore)
  elseif(NOT T_MAIN)
    set(T_MAIN zvtestmain)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${T_MAIN})
  target_compile_definitions(${name} PRIVATE
      ZV_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      ZV_BIN_DIR="${ZV_BIN_DIR}")
  if(T_XVFB)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
  endif()
  gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${ZV_TEST_ENVIRONMENT}")
endfunction()

# zv_bench(<name> SOURCES ... [LIBS ...]): built with everything, run by hand (see bench/README.md).
function(zv_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
endfunction()

include(GoogleTest)
