# What every test runs under: a zone other than UTC+8, Qt's offscreen
# platform, and sanitizers that fail the test on any report. The leak
# checker's own reading of dynamic thread-local blocks can take a stray heap
# block for an old-style block header and crash the checker at exit (GCC 12's
# runtime); intercept_tls_get_addr=0 turns that reading off.
set(KALO_TEST_ENV
  env TZ=America/New_York QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
      ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
      LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp)

# kalo_add_test_program(<folder> SOURCES ... LIBS ... [LABELS extra...])
# One GoogleTest program per folder; every test carries the folder's label and
# runs with a zone other than UTC+8 and Qt's offscreen platform.
function(kalo_add_test_program folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KALO_BUILD_TESTS OR NOT ARG_SOURCES)
    return()
  endif()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(target kalo_${folder}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Under ThreadSanitizer the races among the unsanitized libraries' own
  # threads are left out of the reports (see the file); ours are all kept.
  if(KALO_TSAN)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TsanLibraryThreads.cpp)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  # The environment goes in through `env`: a list-valued ENVIRONMENT property
  # does not survive test discovery (only its first entry would be set). The
  # sanitizer settings live here so a bare `ctest` judges as CI does. The data
  # folder is passed at run time, not compiled in, so builds in other folders
  # still hit the compiler cache.
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    ${KALO_TEST_ENV} KALO_TEST_DATA_DIR=${CMAKE_CURRENT_SOURCE_DIR}/data)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      LABELS "${folder};${ARG_LABELS}")
endfunction()

# kalo_add_smoke_test(<name> [TRADE] [PAGE file.ppg] [VIEWS kind...] [CLOSE_FILES name...] [LABELS extra...])
# The whole program as a user starts it (tests/smoke/run-smoke.sh): install
# tree and settings of scripts/run.sh, login through the login dialog, the
# page with live quotes, a normal close; twice (the program kalo_smoke of
# tests/smoke). With PAGE the program starts on that page, and each kind in
# VIEWS must be among its views; CLOSE_FILES names further files of the user
# folder that the close must write. With TRADE the first start also trades
# through the stand-in broker library before it closes. Labelled app.
function(kalo_add_smoke_test name)
  cmake_parse_arguments(ARG "TRADE" "PAGE" "VIEWS;CLOSE_FILES;LABELS" ${ARGN})
  if(NOT KALO_BUILD_TESTS)
    return()
  endif()
  set(options)
  if(ARG_TRADE)
    list(APPEND options --trade)
  endif()
  if(ARG_PAGE)
    list(APPEND options --page ${ARG_PAGE})
  endif()
  foreach(kind IN LISTS ARG_VIEWS)
    list(APPEND options --view ${kind})
  endforeach()
  foreach(file IN LISTS ARG_CLOSE_FILES)
    list(APPEND options --close-file ${file})
  endforeach()
  add_test(NAME ${name}
    COMMAND ${KALO_TEST_ENV} bash ${CMAKE_SOURCE_DIR}/tests/smoke/run-smoke.sh ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:kalo_smoke> ${options})
  set_tests_properties(${name} PROPERTIES LABELS "app;${ARG_LABELS}" TIMEOUT 600)
endfunction()

# kalo_add_benchmark(<name> SOURCES ... LIBS ...)
function(kalo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY KALO_BENCHMARKS ${name})
endfunction()

# kalo_add_library(<target> STATIC|SHARED [RECURSE] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE_ROOT dir])
# One library per folder, from the folder's .cpp files (main.cpp excluded).
# A folder with no sources yet becomes an interface library, so later folders can link it.
function(kalo_add_library target kind)
  cmake_parse_arguments(ARG "RECURSE" "INCLUDE_ROOT" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  endif()
  if(ARG_RECURSE)  # a folder split into rooms takes the rooms' sources too
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC ${ARG_INCLUDE_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${ARG_INCLUDE_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()
