# qz_library(<name> DEPS <libs...>)
# One static library per source folder: every .cpp below the current folder is part of it, so adding
# a file needs no CMake edit. Includes are spelled from the repository root ("engine/core/Object.h").
function(qz_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(_src)
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# qz_test_suite(<name> <folder> LIBS <libs...> [LABELS ...])
# One test program per mirrored folder of tests/; ctest runs every test case in its own process,
# so the static facades start fresh in each case.
function(qz_test_suite name folder)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  if(QZ_TEST_PROGRAMS AND NOT name IN_LIST QZ_TEST_PROGRAMS)
    return()
  endif()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qz_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
endfunction()
