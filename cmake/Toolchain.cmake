# Compiler flags shared by every configuration.

if(CW_X86)
  # The deliverable is 32-bit x86. SSE2 arithmetic keeps float results the same
  # as the 64-bit build and lets the vector forms match the plain forms bit for bit.
  add_compile_options(-m32 -msse2 -mfpmath=sse)
  add_link_options(-m32)
  # The compiler was probed without -m32 and reported the 64-bit multiarch
  # folder; system libraries (libjpeg, libpng, zlib) come from the i386 one.
  set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
  set_property(GLOBAL PROPERTY FIND_LIBRARY_USE_LIB64_PATHS FALSE)
else()
  # The lock-free containers need the 16-byte compare-and-swap.
  add_compile_options(-mcx16)
endif()

# "undefined" leaves out float-to-integer conversions that do not fit, yet a
# coordinate read from a file and turned into a grid index is exactly that.
# Neither compiler counts it among "undefined" when deciding what stops the
# program, so it is named in both lists: any report fails the test that hit it.
set(CW_SANITIZERS address,undefined,float-cast-overflow)
set(CW_SANITIZERS_FATAL undefined,float-cast-overflow)

if(CW_SANITIZE)
  add_compile_options(-fsanitize=${CW_SANITIZERS} -fno-sanitize-recover=${CW_SANITIZERS_FATAL}
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CW_SANITIZERS})
endif()

if(CW_FUZZ)
  # Coverage for libFuzzer in every library a fuzz program links; the
  # programs themselves link the fuzzer's main (fuzz/CMakeLists.txt).
  add_compile_options(-fsanitize=fuzzer-no-link,${CW_SANITIZERS}
                      -fno-sanitize-recover=${CW_SANITIZERS_FATAL} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CW_SANITIZERS})
endif()

# Warnings are errors on the project's own code; third-party code (GoogleTest)
# is built without them.
set(CW_WARNING_FLAGS -Wall -Wextra -Werror)

# Test programs are many and each links most of the tree; lld links them in
# about half the time of the default linker. The plug-in and the launcher keep
# the default linker, so what ships does not depend on lld being there.
find_program(CW_LLD ld.lld)
if(CW_LLD)
  set(CW_TEST_LINK_OPTIONS -fuse-ld=lld)
else()
  set(CW_TEST_LINK_OPTIONS)
endif()
# A sanitized test program is mostly check-site records full of pointers: as a
# position-independent program each pointer costs a run-time relocation, about
# a third of the file. Linked at a fixed address, and with compressed debug
# sections, a dev build takes about a third less disk.
list(APPEND CW_TEST_LINK_OPTIONS -no-pie -Wl,--compress-debug-sections=zlib)
