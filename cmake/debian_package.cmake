# The Debian package (`make deb`): the program, its manual pages gzipped (English, and Simplified Chinese for
# `man -L zh_CN`), the README, the user guide in Simplified Chinese, the copyright, a changelog and the
# sample register where Debian keeps them, for CPack's DEB generator.
set(doc_dir share/doc/qingtong)
set(man_page ${CMAKE_BINARY_DIR}/qingtong.1.gz)
set(zh_man_page ${CMAKE_BINARY_DIR}/zh_CN/qingtong.1.gz)
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "qingtong developers <maintainers@users.noreply.c-seed-bf6ea180.example>")
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "qingtong (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${changelog_date}\n")
# gzip -n: no name or time in the archive, so that the same page gives the same bytes.
add_custom_command(OUTPUT ${man_page} COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/qingtong.1 > ${man_page}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/qingtong.1)
add_custom_command(OUTPUT ${zh_man_page} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/zh_CN
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/qingtong.zh_CN.1 > ${zh_man_page}
                   DEPENDS ${PROJECT_SOURCE_DIR}/docs/qingtong.zh_CN.1)
add_custom_command(OUTPUT ${changelog} COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/changelog > ${changelog}
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(debian_files ALL DEPENDS ${man_page} ${zh_man_page} ${changelog})

install(FILES ${man_page} DESTINATION share/man/man1)
install(FILES ${zh_man_page} DESTINATION share/man/zh_CN/man1)
install(FILES README.md docs/guide.zh_CN.md docs/copyright ${changelog} DESTINATION ${doc_dir})
install(FILES examples/xsxxk.txt DESTINATION ${doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qingtong)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxlsxwriter4, libminizip1, libexpat1")  # loaded for workbooks alone
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register of up to 40 students for a text terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "qingtong keeps up to 40 student records in the GBK text file xsxxk.txt of the
working directory and is driven by boxed menus in Simplified Chinese. Every
change is saved at once, and a save never leaves the file half written.")
include(CPack)
