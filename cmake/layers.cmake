# qingtong_layer(NAME [LOWER ...]) makes the library of the layer src/NAME, linked with the layers it may
# use. Each layer's headers are reached as "NAME/header.h" through an include root that holds that layer
# alone, so that a source sees the headers of the layers its library links and of no other: an include
# across the wrong way fails to compile, and an include that climbs out of its folder ("../store/x.h"),
# which would reach past the roots, fails the build. Of the platform files (FILE_posix.cpp,
# FILE_windows.cpp) the build's own go in.

# qingtong_check_includes(TARGET SOURCES): TARGET is not built while SOURCES (a file, or a folder's sources
# and headers) hold an include by a path with "..".
function(qingtong_check_includes target sources)
  if(IS_DIRECTORY ${sources})
    file(GLOB checked CONFIGURE_DEPENDS ${sources}/*.cpp ${sources}/*.h ${sources}/*.inc)
  else()
    set(checked ${sources})
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${sources} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${checked} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()

function(qingtong_layer name)
  set(root ${CMAKE_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cpp$")
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")  # the program's entry, outside every library
  add_library(qingtong_${name} STATIC ${sources})
  qingtong_check_includes(qingtong_${name} ${PROJECT_SOURCE_DIR}/src/${name})
  target_include_directories(qingtong_${name} PUBLIC ${root})
  foreach(lower IN LISTS ARGN)
    target_link_libraries(qingtong_${name} PUBLIC qingtong_${lower})
  endforeach()
endfunction()
