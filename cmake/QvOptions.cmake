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
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
