# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): a Debian package
# installs under /usr and carries no sanitizer build. scripts/package.sh
# configures a build that satisfies both.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "The Debian package installs under /usr: configure with "
                        "-DCMAKE_INSTALL_PREFIX=/usr (scripts/package.sh does), not "
                        "${CPACK_PACKAGING_INSTALL_PREFIX}.")
  endif()
  if(CPACK_CV_SANITIZE)
    message(FATAL_ERROR "This build has the sanitizers on (CV_SANITIZE); package a "
                        "release build (scripts/package.sh).")
  endif()
endif()
