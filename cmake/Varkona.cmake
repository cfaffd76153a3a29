# Shared build helpers.
# Each subsystem calls these from its own CMakeLists.txt.
#
# varkona_include_root(<target> <scope> <subsystem>)
# Lets <target> (and, PUBLIC or INTERFACE, whoever links it) include the
# headers of src/<subsystem> as "<subsystem>/X.h", and nothing else: each
# subsystem gets an include folder of its own holding only a link to it, so
# a library that includes a header of a subsystem it does not link fails to
# compile.
function(varkona_include_root target scope subsystem)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${subsystem})
  if(NOT EXISTS ${root}/${subsystem})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${subsystem} ${root}/${subsystem} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# varkona_core_library(<name> [DEPS <targets...>] [FOLDERS <subfolders...>])
# A static library varkona_<name> from every .cpp directly in the calling
# folder and in the FOLDERS named (a subsystem split by concern keeps one
# library). Core libraries never link Qt, and see only their own subsystem's
# headers and those of the libraries they link.
function(varkona_core_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;FOLDERS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(srcs)
    add_library(varkona_${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    # Nothing written yet: an interface target keeps dependants building.
    add_library(varkona_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" subsystem "${rel}")
  varkona_include_root(varkona_${name} ${scope} ${subsystem})
  if(ARG_DEPS)
    target_link_libraries(varkona_${name} ${scope} ${ARG_DEPS})
  endif()
endfunction()

# varkona_test(<name> [DEPS <targets...>])
# A GoogleTest program test_<name> from every .cpp directly in the calling
# folder, linked with the shared test helpers (tests/support); every test
# case is registered with CTest. Tests find their fixtures
# through the environment variable VARKONA_TEST_DATA (the calling folder's
# data/ subfolder).
function(varkona_test name)
  cmake_parse_arguments(ARG "" "LOCK" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} varkona_test_support GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE VARKONA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # LOCK: the tests share a peer the test services started (one dummy radio):
  # ctest runs them one at a time.
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(test_${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
endfunction()

# varkona_bench(<name> [DEPS <targets...>])
# A Google Benchmark program bench_<name> from every .cpp in the calling folder.
function(varkona_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${name} ${srcs})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# varkona_version: an interface target giving "varkona/Version.h" (the release
# version as VARKONA_VERSION) to the programs that print it.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/varkona/Version.h @ONLY)
add_library(varkona_version INTERFACE)
target_include_directories(varkona_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Installed folders are world-readable whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
