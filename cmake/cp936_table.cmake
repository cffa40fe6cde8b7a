# qingtong_cp936_table(TARGET): gives TARGET the CP936 decoding table (cp936_table.inc), made at build
# time from the build machine's C library by tools/cp936_table.cpp. Builds that convert with iconv need it;
# the Windows build converts with the system's own calls.
function(qingtong_cp936_table target)
  set(dir ${CMAKE_BINARY_DIR}/generated)
  if(NOT TARGET cp936_table)
    add_executable(cp936_table ${PROJECT_SOURCE_DIR}/tools/cp936_table.cpp)
    add_custom_command(OUTPUT ${dir}/cp936_table.inc
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND cp936_table ${dir}/cp936_table.inc
      DEPENDS cp936_table VERBATIM)
  endif()
  target_sources(${target} PRIVATE ${dir}/cp936_table.inc)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
