# Shared helpers: every layer folder is globbed into one static library, so
# adding a module is adding its files.

set(QV_WARNINGS -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual)

# qv_layer(<target> <folder> [LIBS ...])
function(qv_layer target folder)
  cmake_parse_arguments(ARG "" "" "LIBS;PCH" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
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
  if(ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
endfunction()

set(QV_PCH_CORE <QtCore/QString> <QtCore/QStringList> <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <vector> <memory> <string>)
set(QV_PCH_GUI ${QV_PCH_CORE} <QtWidgets/QWidget>)

# qv_tests(<name> <folder> LIBS ... [GUI])
# One GoogleTest program per test folder; GUI programs get a QApplication
# (offscreen), the others a QCoreApplication.
function(qv_tests name folder)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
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
  # No precompiled header here: measured, it made test files slower to compile.
  gtest_discover_tests(test_${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
