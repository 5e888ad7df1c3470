# ZENTRIVO_FUZZ builds the libFuzzer targets of tests/fuzz (clang only), in a build folder
# of their own; scripts/fuzz.sh does both. The sanitizer and coverage flags apply to the
# whole build, so the targets link the same layer libraries as the program; the fuzz
# script builds only the targets and the layers they reach.
option(ZENTRIVO_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(NOT ZENTRIVO_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZENTRIVO_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
if(ZENTRIVO_SANITIZE)
  message(FATAL_ERROR "ZENTRIVO_FUZZ brings its own sanitizers; leave ZENTRIVO_SANITIZE empty")
endif()

# A sanitizer finding ends the run, so libFuzzer sees it as a crash.
set(ZENTRIVO_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${ZENTRIVO_FUZZ_SANITIZERS};-fsanitize=fuzzer-no-link>")
add_link_options(${ZENTRIVO_FUZZ_SANITIZERS})
