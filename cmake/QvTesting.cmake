# qv_add_gtest(NAME SOURCES src... [LIBS lib...] [LIBPATH dir...])
#
# One CTest test per test program.  The libraries the class library loads by
# name are found by the dynamic loader through LD_LIBRARY_PATH, which defaults
# to the build's lib folder; LIBPATH replaces it (loader-order tests).
function(qv_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LIBPATH" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${QV_CLIENT_LIB} GTest::gtest_main GTest::gmock ${T_LIBS})
  qv_warnings(${name})
  # GoogleTest's assertions guard their own "else", so one under a bare "if"
  # is safe; g++ warns about it all the same.
  target_compile_options(${name} PRIVATE -Wno-dangling-else)
  if(NOT T_LIBPATH)
    set(T_LIBPATH ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  endif()
  string(REPLACE ";" ":" libpath "${T_LIBPATH}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "LD_LIBRARY_PATH=${libpath};QV_TEST_BINARY_DIR=${quorvella_BINARY_DIR};QV_TEST_SOURCE_DIR=${quorvella_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()
