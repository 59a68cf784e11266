# The sizes, in pixels, the globe icon is drawn at, shipped at and installed at in the hicolor
# theme. Run as a script (cmake -P), it prints them for the tools outside the build.
set(TAVRO_ICON_SIZES 16 22 24 32 48 64 128 256)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${TAVRO_ICON_SIZES})
endif()
