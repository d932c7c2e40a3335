# Installing and packaging.
#
# `cmake --install build [--prefix P]` lays out:
#   <libdir>/odbc/libcv0.so                  the driver (where Debian keeps ODBC drivers)
#   <bindir>/xero_oauth2                     the token setup program
#   <mandir>/man1/xero_oauth2.1              its manual page
#   <docdir>/odbcinst.ini.template           the driver's registration, naming the
#                                            installed driver's full path
#   <docdir>/odbc.ini.sample                 a data source with every key documented
#   <docdir>/README.md
# <docdir> is share/doc/odbc-xero, the Debian package's own.
#
# The `package` target (CPack) builds odbc-xero_<version>_<arch>.deb from the
# same rules; its postinst registers the driver with `odbcinst -i -d` and its
# prerm removes the registration. It needs a build with the /usr prefix and
# without sanitizers (cmake/cpack_project.cmake refuses others);
# scripts/package.sh makes such a build and runs it.

set(CV_PACKAGE_NAME odbc-xero)
# The package's documentation folder rather than share/doc/cv0.
set(CMAKE_INSTALL_DOCDIR "share/doc/${CV_PACKAGE_NAME}" CACHE PATH "Documentation (DOCDIR)")
include(GNUInstallDirs)

set(CV_INSTALL_DRIVERDIR "${CMAKE_INSTALL_LIBDIR}/odbc"
    CACHE STRING "Folder of libcv0.so, relative to the prefix")
set(CV_ODBC_DRIVER_NAME "Xero")
set(CV_ODBC_DRIVER_DESCRIPTION "Xero ODBC driver")

install(TARGETS cv0 LIBRARY DESTINATION ${CV_INSTALL_DRIVERDIR})
if(TARGET xero_oauth2)
  install(TARGETS xero_oauth2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES tools/xero_oauth2.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/odbc.ini.sample README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The registration template names the driver by its full installed path, so
# it is made at install time, from the prefix in force then (--prefix, or the
# package's /usr).
install(CODE "
  set(CV_ODBC_DRIVER_NAME \"${CV_ODBC_DRIVER_NAME}\")
  set(CV_ODBC_DRIVER_DESCRIPTION \"${CV_ODBC_DRIVER_DESCRIPTION}\")
  if(IS_ABSOLUTE \"${CV_INSTALL_DRIVERDIR}\")
    set(CV_DRIVER_PATH \"${CV_INSTALL_DRIVERDIR}/libcv0.so\")
  else()
    set(CV_DRIVER_PATH \"\${CMAKE_INSTALL_PREFIX}/${CV_INSTALL_DRIVERDIR}/libcv0.so\")
  endif()
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/odbcinst.ini.template.in\"
                 \"${PROJECT_BINARY_DIR}/packaging/install/odbcinst.ini.template\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\" TYPE FILE
       FILES \"${PROJECT_BINARY_DIR}/packaging/install/odbcinst.ini.template\")
")

# ------------------------------------------------------------ Debian package

# The maintainer scripts, made for the packaging prefix.
set(CV_PACKAGE_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${CV_INSTALL_DRIVERDIR}")
  set(CV_DRIVER_PATH "${CV_INSTALL_DRIVERDIR}/libcv0.so")
else()
  set(CV_DRIVER_PATH "${CV_PACKAGE_PREFIX}/${CV_INSTALL_DRIVERDIR}/libcv0.so")
endif()
foreach(script postinst prerm)
  configure_file(packaging/debian/${script}.in ${PROJECT_BINARY_DIR}/packaging/debian/${script}
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CV_PACKAGE_CONTACT "Corvane Ledgerlink maintainers <packages@corvane.invalid>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${CV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_CONTACT "${CV_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ODBC driver for the Xero accounting service")
set(CPACK_PACKAGE_DESCRIPTION
    "libcv0.so presents Xero's accounting data as a SQL database to ODBC applications
through the unixODBC driver manager. xero_oauth2 obtains the OAuth 2 refresh
token a data source needs. The package registers the driver in odbcinst.ini
under the name ${CV_ODBC_DRIVER_NAME}.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CV_PACKAGE_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# Run-time needs as Debian 12 names them: the driver manager (libodbc2),
# odbcinst for the maintainer scripts, and the libraries the binaries link,
# which dpkg-shlibdeps lists with their versions when dpkg-dev is installed.
find_program(CV_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(CV_DPKG_SHLIBDEPS)
if(CV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbc2 (>= 2.3.1), odbcinst")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libodbc2 (>= 2.3.1), libodbcinst2 (>= 2.3.1), odbcinst, libssl3, libxml2, libstdc++6, libc6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unixodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_BINARY_DIR}/packaging/debian/postinst;${PROJECT_BINARY_DIR}/packaging/debian/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_CV_SANITIZE ${CV_SANITIZE})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
include(CPack)

# ------------------------------------------------------------------- test

if(CV_TESTS)
  add_test(NAME install_layout
           COMMAND /bin/sh ${PROJECT_SOURCE_DIR}/tests/install/install_layout.sh
                   ${PROJECT_BINARY_DIR} ${CMAKE_INSTALL_LIBDIR} ${CMAKE_INSTALL_DOCDIR})
  set_tests_properties(install_layout PROPERTIES ENVIRONMENT "${CV_TEST_ENV};CMAKE=${CMAKE_COMMAND}")
endif()
