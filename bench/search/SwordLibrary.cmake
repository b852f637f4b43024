# Makes a SWORD library of one module in LIBRARY: its configuration, links to
# the module's files in the system library, and its CLucene index, built once
# with mkfastmod. Run with cmake -P; variables: SYSTEM (the system library,
# e.g. /usr/share/sword), MODULE, LIBRARY, MKFASTMOD, STAMP.
set(_conf "${SYSTEM}/mods.d/${MODULE}.conf")
string(TOLOWER "${MODULE}" _lower)
if(NOT EXISTS "${_conf}")
  set(_conf "${SYSTEM}/mods.d/${_lower}.conf")
endif()
if(NOT EXISTS "${_conf}")
  message(STATUS "SWORD module ${MODULE} not installed: the search benchmark runs without its peer")
  file(WRITE "${STAMP}" "missing\n")
  return()
endif()
file(STRINGS "${_conf}" _paths REGEX "^DataPath=")
list(GET _paths 0 _path)
string(REGEX REPLACE "^DataPath=(\\./)?" "" _path "${_path}")
string(REGEX REPLACE "/$" "" _path "${_path}")
# A data path may end in a file-name prefix (lexicons); its folder is linked.
if(NOT IS_DIRECTORY "${SYSTEM}/${_path}")
  get_filename_component(_path "${_path}" DIRECTORY)
endif()
file(MAKE_DIRECTORY "${LIBRARY}/mods.d" "${LIBRARY}/${_path}")
configure_file("${_conf}" "${LIBRARY}/mods.d/${_lower}.conf" COPYONLY)
file(GLOB _files "${SYSTEM}/${_path}/*")
foreach(_f ${_files})
  get_filename_component(_name "${_f}" NAME)
  if(NOT IS_DIRECTORY "${_f}" AND NOT EXISTS "${LIBRARY}/${_path}/${_name}")
    file(CREATE_LINK "${_f}" "${LIBRARY}/${_path}/${_name}" SYMBOLIC)
  endif()
endforeach()
# mkfastmod takes the library in its working folder before any other.
execute_process(COMMAND "${MKFASTMOD}" "${MODULE}" WORKING_DIRECTORY "${LIBRARY}"
                RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
if(NOT _rc EQUAL 0)
  message(STATUS "mkfastmod ${MODULE} failed (${_rc}): the search peer has no index")
endif()
file(WRITE "${STAMP}" "${_rc}\n")
