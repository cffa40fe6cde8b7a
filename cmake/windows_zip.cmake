# The release archive for Windows users, beside the program: qingtong-VERSION-windows-x86_64.zip with a
# folder of that name holding the program (stripped), the sample register and the user guide in Simplified
# Chinese as README.txt, both texts with CR LF line ends, the guide with a byte-order mark for Notepad.
set(zip_name qingtong-${PROJECT_VERSION}-windows-x86_64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_folder ${zip_stage}/${zip_name})
set(text_file ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${zip_name}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_folder}
  COMMAND ${CMAKE_STRIP} -o ${zip_folder}/qingtong.exe $<TARGET_FILE:qingtong>
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/examples/xsxxk.txt -DTO=${zip_folder}/xsxxk.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/docs/guide.zh_CN.md -DTO=${zip_folder}/README.txt
          -DBOM=ON -P ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage} ${CMAKE_COMMAND} -E tar cf ../${zip_name}.zip --format=zip
          ${zip_name}
  DEPENDS qingtong ${PROJECT_SOURCE_DIR}/examples/xsxxk.txt ${PROJECT_SOURCE_DIR}/docs/guide.zh_CN.md
          ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${CMAKE_BINARY_DIR}/${zip_name}.zip)
