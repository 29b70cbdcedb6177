# Additional clean files
cmake_minimum_required(VERSION 3.16)

if("${CONFIG}" STREQUAL "" OR "${CONFIG}" STREQUAL "RelWithDebInfo")
  file(REMOVE_RECURSE
  "CMakeFiles/vexlor_autogen.dir/AutogenUsed.txt"
  "CMakeFiles/vexlor_autogen.dir/ParseCache.txt"
  "src/CMakeFiles/vexlor_core_autogen.dir/AutogenUsed.txt"
  "src/CMakeFiles/vexlor_core_autogen.dir/ParseCache.txt"
  "src/CMakeFiles/vexlor_gui_autogen.dir/AutogenUsed.txt"
  "src/CMakeFiles/vexlor_gui_autogen.dir/ParseCache.txt"
  "src/vexlor_core_autogen"
  "src/vexlor_gui_autogen"
  "vexlor_autogen"
  )
endif()
