# Compiler settings shared by every target of the project.
#
# Boost is used for its header-only parts.  Its compiled libraries (Thread,
# Filesystem) are built against libstdc++ and cannot link into the libc++
# deliverable, so threads and file queries use the standard library instead.

if(QV_LIBCXX)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QV_LIBCXX needs clang++ (configure with CXX=clang++)")
  endif()
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++>)
  add_link_options(-stdlib=libc++)
endif()

if(QV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer for the libraries, the server and the tests of threaded
# parts (not together with QV_SANITIZE).
if(QV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings for our own targets only (third-party code is built without them).
function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${QV_WERROR}>:-Werror>)
endfunction()

# qv_export_only(target MAP): the shared library exports the names of the
# version script MAP and nothing else, so that its calls to the static code
# linked into it never bind to another library's copy of the same code.
function(qv_export_only target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# qv_runpath_origin(target): the class library finds the engine and call
# libraries in its own folder after LD_LIBRARY_PATH (RUNPATH "$ORIGIN").  In
# a build with tests the build tree's copy runs without it, since the loader
# tests decide through LD_LIBRARY_PATH alone which libraries can be found:
# it gets a folder that never exists, which the install changes to
# "$ORIGIN" (CMake's own way would leave an empty entry, the current folder).
set(QV_RUNPATH_PLACEHOLDER ${PROJECT_BINARY_DIR}/no-runpath)
function(qv_runpath_origin target)
  if(QV_BUILD_TESTS)
    set_target_properties(${target} PROPERTIES SKIP_BUILD_RPATH ON)
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags,-rpath,${QV_RUNPATH_PLACEHOLDER}")
  else()
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
    target_link_options(${target} PRIVATE "LINKER:--enable-new-dtags")
  endif()
endfunction()
