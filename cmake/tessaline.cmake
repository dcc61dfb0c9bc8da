# Shared build settings: warnings (as errors in our own builds), optional sanitizers, and the
# hardening of optimised builds.
set(TSL_WARNINGS -Wall -Wextra)
if(TSL_WERROR)
  list(APPEND TSL_WARNINGS -Werror)
endif()

# A build folder configured when the sanitizer option was on or off keeps its address build.
if(TSL_SANITIZE STREQUAL "ON")
  set(TSL_SANITIZE address)
endif()
if(TSL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TSL_SANITIZE STREQUAL "thread")
  # Asio's fenced block is a bare atomic fence, which the thread sanitizer does not model (g++
  # warns with -Wtsan); Asio lets a build leave it out.
  add_compile_options(-fsanitize=thread -O1 -g -fno-omit-frame-pointer)
  add_compile_definitions(ASIO_DISABLE_FENCED_BLOCK)
  add_link_options(-fsanitize=thread)
elseif(TSL_SANITIZE)
  message(FATAL_ERROR "TSL_SANITIZE is address, thread or empty, not ${TSL_SANITIZE}")
endif()

# Optimised builds are hardened as distributions build them; the sanitizer and fuzz builds are
# left alone, as the sanitizers' own checks stand in for these.
if(NOT TSL_SANITIZE AND NOT TSL_FUZZ)
  set(TSL_HARDENED_CONFIGS $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options(
    "$<${TSL_HARDENED_CONFIGS}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3;-D_GLIBCXX_ASSERTIONS;-fstack-protector-strong>")
  add_link_options("$<${TSL_HARDENED_CONFIGS}:LINKER:-z,relro,-z,now>")
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, in name
# order, so that each area owns its own build file.
function(tsl_add_subfolders)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      if(NOT (TSL_CORE_ONLY AND ("${child}" IN_LIST TSL_DISPLAY_FOLDERS)))
        add_subdirectory(${child})
      endif()
    endif()
  endforeach()
endfunction()

# Folders that need a display (GTK, WebKit) and are left out of core-only builds.
set(TSL_DISPLAY_FOLDERS desktop gui)

# tsl_add_test(<name> LABEL unit|integration|gui [load] SOURCES ... [LIBS ...] [PROPERTIES ...])
# One GoogleTest program; every test case becomes its own ctest entry with the labels and
# properties. `load` marks the programs whose tests judge wall-clock time: the thread sanitizer
# build, many times slower, leaves them out.
function(tsl_add_test name)
  cmake_parse_arguments(T "" "" "LABEL;SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TSL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tsl_test_main Threads::Threads)
  list(GET T_LABEL 0 first)
  gtest_discover_tests(${name} PROPERTIES LABELS ${first} ${T_PROPERTIES} DISCOVERY_TIMEOUT 60)
  # Discovery gives a property one value, so a second label is set once the tests are known
  # (the discovered file lists them in <name>_TESTS).
  list(LENGTH T_LABEL count)
  if(count GREATER 1)
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels} "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABEL}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
endfunction()
