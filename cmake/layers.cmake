# qingtong_layer(NAME [LOWER ...]) makes the library of the layer src/NAME, linked with the layers it may
# use. Each layer's headers are reached as "NAME/header.h" through an include root that holds that layer
# alone, so that a source sees the headers of the layers its library links and of no other: an include
# across the wrong way fails to compile. Of the platform files (FILE_posix.cpp, FILE_windows.cpp) the
# build's own go in.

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
  target_include_directories(qingtong_${name} PUBLIC ${root})
  foreach(lower IN LISTS ARGN)
    target_link_libraries(qingtong_${name} PUBLIC qingtong_${lower})
  endforeach()
endfunction()
