# The help book: compiled from data/help/ by the project's own book writer into the
# build's data folder, where the program looks for "Help (English).quorvel".
if(TARGET quorvel-write)
  set(_help_src "${CMAKE_CURRENT_SOURCE_DIR}/help/Help (English).qvs")
  set(_help_book "${CMAKE_CURRENT_BINARY_DIR}/Help (English).quorvel")
  # Every source file counts, for sources that @include others.
  file(GLOB _help_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/help/*.qvs)
  add_custom_command(
    OUTPUT "${_help_book}"
    COMMAND quorvel-write "${_help_src}" "${_help_book}"
    DEPENDS quorvel-write ${_help_parts}
    COMMENT "Writing the help book"
    VERBATIM)
  add_custom_target(help_book ALL DEPENDS "${_help_book}")
endif()
