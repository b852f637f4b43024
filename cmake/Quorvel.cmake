# Shared helpers: every layer folder is globbed into one static library, so
# adding a module is adding its files.

# Warnings are errors, so a warning fails the build (and CI) at once.
set(QV_WARNINGS -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual -Werror)

# Sanitizer builds, for every target (compile and link); see README
# "Development" for running the tests under them.
option(QV_SANITIZE_ADDRESS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QV_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(QV_SANITIZE_ADDRESS AND QV_SANITIZE_THREAD)
  message(FATAL_ERROR "QV_SANITIZE_ADDRESS and QV_SANITIZE_THREAD cannot be combined")
endif()
set(QV_SANITIZER_FLAGS "")
if(QV_SANITIZE_ADDRESS)
  # Undefined behaviour stops the program, so a test hitting it fails.
  set(QV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QV_SANITIZE_THREAD)
  set(QV_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
add_compile_options(${QV_SANITIZER_FLAGS})
add_link_options(${QV_SANITIZER_FLAGS})

# Unity build: each library and test program is compiled as a few large units,
# so the Qt and GoogleTest headers are parsed a few times per target instead of
# once per file. Names in an anonymous namespace (or static) must therefore be
# unique within their folder; configure with -DQV_UNITY_BATCH=0 (one unit per
# target) to see every clash at once. -DQV_UNITY=OFF compiles file by file.
option(QV_UNITY "Compile each library and test program as a few large units" ON)
set(QV_UNITY_BATCH 8 CACHE STRING "Source files per unit with QV_UNITY (0: one unit per target)")

function(qv_unity target)
  if(QV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
    # A unit includes its .cpp files, and gcc then takes a file-local type
    # used by a class in another file for a header fault.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# qv_layer(<target> <folder> [SUBFOLDERS] [LIBS ...])
# SUBFOLDERS: the folder's sub-folders (one level) belong to the same library;
# they group its modules by concern.
function(qv_layer target folder)
  cmake_parse_arguments(ARG "SUBFOLDERS" "" "LIBS;PCH" ${ARGN})
  set(_globs ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
  if(ARG_SUBFOLDERS)
    list(APPEND _globs ${folder}/*/*.cpp ${folder}/*/*.h ${folder}/*/*.qrc)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${_globs})
  list(FILTER _srcs EXCLUDE REGEX "/_[^/]*$")
  add_library(${target} STATIC ${_srcs})
  if(NOT _srcs)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # Ninja's moc step does not notice a header added to a layer: when the file
  # list changes, drop its stamp so moc scans the layer again.
  string(SHA1 _list_hash "${_srcs}")
  if(NOT "${_list_hash}" STREQUAL "${QV_SOURCES_HASH_${target}}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    set(QV_SOURCES_HASH_${target} "${_list_hash}" CACHE INTERNAL "")
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${QV_WARNINGS})
  qv_unity(${target})
  # A unity unit parses its headers once anyway; a precompiled header would
  # cost more to build than it saves.
  if(ARG_PCH AND NOT QV_UNITY)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
endfunction()

set(QV_PCH_CORE <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <vector> <memory> <string>)
set(QV_PCH_GUI ${QV_PCH_CORE} <QtWidgets/QWidget>)

# qv_tests(<name> <folder> LIBS ... [GUI])
# One GoogleTest program per test folder; GUI programs get a QApplication
# (offscreen), the others a QCoreApplication.
function(qv_tests name folder)
  cmake_parse_arguments(ARG "GUI" "LAUNCHER" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  if(NOT _srcs)
    return()
  endif()
  add_executable(test_${name} ${_srcs})
  if(ARG_GUI)
    target_link_libraries(test_${name} PRIVATE qv_testmain_gui)
  else()
    target_link_libraries(test_${name} PRIVATE qv_testmain_core)
  endif()
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(test_${name} PRIVATE ${QV_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  qv_unity(test_${name})
  # No precompiled header here: measured, it made test files slower to compile
  # one by one, and a unity unit parses its headers once anyway.
  # A launcher runs the program (tests and their listing), e.g. on a display.
  if(ARG_LAUNCHER)
    set_property(TARGET test_${name} PROPERTY CROSSCOMPILING_EMULATOR ${ARG_LAUNCHER})
  endif()
  # The timeout guards against a hang only: far above what the slowest test
  # takes on a busy machine.
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()
