# cmake -DSOURCES=PATH -DSTAMP=FILE -P check_includes.cmake fails when a source (PATH, or every source and
# header in the folder PATH) includes a file by a path with a ".." in it: such an include would reach a
# header beside its folder, past the include roots that keep each layer to the layers it may use. It
# writes STAMP when every include is clean.
if(IS_DIRECTORY "${SOURCES}")
  file(GLOB files "${SOURCES}/*.cpp" "${SOURCES}/*.h" "${SOURCES}/*.inc")
else()
  set(files "${SOURCES}")
endif()
set(found FALSE)
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "include[ \t]*[\"<]([^\">]*)[\">]")
      set(path "${CMAKE_MATCH_1}")
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo
          "${file}: #include \"${path}\" climbs out of its folder: name the header by its layer (\"store/student.h\")")
        set(found TRUE)
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes climb out of their folders")
endif()
file(TOUCH "${STAMP}")
