# The presentation styles container "Styles_Windows.bin": our own style
# sheets and palettes (data/styles/*.qss) packed by the container writer and
# put beside the program, where the main window looks when the home folder
# holds none.
if(TARGET quorvel-pack)
  set(_styles_dir "${CMAKE_CURRENT_SOURCE_DIR}/styles")
  set(_styles_bin "${CMAKE_BINARY_DIR}/app/Styles_Windows.bin")
  add_custom_command(
    OUTPUT "${_styles_bin}"
    COMMAND quorvel-pack "${_styles_bin}"
            " DEFAULT=${_styles_dir}/default.qss"
            "Quorvel Light=${_styles_dir}/light.qss"
            "Quorvel Dark=${_styles_dir}/dark.qss"
    DEPENDS quorvel-pack "${_styles_dir}/default.qss" "${_styles_dir}/light.qss" "${_styles_dir}/dark.qss"
    COMMENT "Packing the presentation styles"
    VERBATIM)
  add_custom_target(styles_container ALL DEPENDS "${_styles_bin}")
endif()
