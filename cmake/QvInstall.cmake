# What `cmake --install` puts under the prefix: the class library with the
# engine and call libraries and the PHP extension beside it, the server program, the public
# headers under include/quorvella/ (included as "db/..." and "rtl/..."), a
# CMake package (find_package(quorvella CONFIG), targets quorvella::*) and
# a pkg-config file.  The libc++ build is not installed: its class library
# would need a libc++ program, and the engines are the same.
if(QV_LIBCXX)
  return()
endif()

include(CMakePackageConfigHelpers)
set(QV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorvella)

install(TARGETS ${QV_CLIENT_LIB} W3Btrv7 WBtrv32 qvcall_32_3_8 qvserver
  EXPORT quorvellaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QV_BUILD_TESTS)
  install(CODE "file(RPATH_CHANGE
    FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${QV_CLIENT_LIB}>\"
    OLD_RPATH \"${QV_RUNPATH_PLACEHOLDER}\" NEW_RPATH \"\\\$ORIGIN\")")
endif()

# The PHP extension beside the class library it links (its RUNPATH is
# "$ORIGIN"): php -d extension=PREFIX/lib/quorvella.so.
if(TARGET quorvella)
  install(TARGETS quorvella LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# Every header of the class library's folders but those only its own sources
# use (implementation records, the engine binding, the platform layer).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db ${PROJECT_SOURCE_DIR}/rtl
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvella
  FILES_MATCHING PATTERN "*.h"
  PATTERN "*Impl.h" EXCLUDE
  PATTERN "engineBinding.h" EXCLUDE
  PATTERN "platform" EXCLUDE)

install(EXPORT quorvellaTargets NAMESPACE quorvella:: DESTINATION ${QV_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quorvellaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quorvellaConfig.cmake INSTALL_DESTINATION ${QV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quorvellaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quorvellaConfig.cmake
  ${PROJECT_BINARY_DIR}/quorvellaConfigVersion.cmake DESTINATION ${QV_CMAKE_DIR})

# The pkg-config file names its prefix relative to its own folder, so that
# the prefix given to `cmake --install --prefix` is the one it reports.
file(RELATIVE_PATH QV_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvella.pc.in ${PROJECT_BINARY_DIR}/quorvella.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorvella.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
