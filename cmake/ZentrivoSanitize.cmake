# ZENTRIVO_SANITIZE builds every target of the project with a run-time checker:
#   address  AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer
#   thread   ThreadSanitizer
# The flags are set for the whole directory tree, so the layers, libLogger.so, the probe
# programs, the launcher programs, the tools and the test programs all carry them. A finding
# stops the program (no recovery), so a test that meets one fails; scripts/test.sh also
# collects the reports of child processes (suppressions in scripts/sanitizers/).
# GoogleTest is then built from Debian's sources with the same flags (see tests/).
set(ZENTRIVO_SANITIZE "" CACHE STRING "Build with a sanitizer: address (with undefined and leak) or thread")
set_property(CACHE ZENTRIVO_SANITIZE PROPERTY STRINGS "" address thread)

if(ZENTRIVO_SANITIZE STREQUAL "address")
  set(ZENTRIVO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all)
  set(ZENTRIVO_SANITIZE_RUNTIME -static-libasan -static-libubsan)
elseif(ZENTRIVO_SANITIZE STREQUAL "thread")
  set(ZENTRIVO_SANITIZE_FLAGS -fsanitize=thread)
  set(ZENTRIVO_SANITIZE_RUNTIME -static-libtsan)
elseif(NOT ZENTRIVO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZENTRIVO_SANITIZE must be empty, address or thread, not ${ZENTRIVO_SANITIZE}")
endif()

if(ZENTRIVO_SANITIZE_FLAGS)
  # -O1 after the build type's own level: checked code at -O2 costs build time and hides
  # little more; frame pointers give whole stacks in the reports.
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${ZENTRIVO_SANITIZE_FLAGS};-O1;-fno-omit-frame-pointer>")
  add_link_options(${ZENTRIVO_SANITIZE_FLAGS})
  # The checker's run time goes into each program and is exported from it for the checked
  # libLogger.so. Its dlopen stands in for the program's own, and the loader searches the
  # RUNPATH of the caller: only a run time inside the program finds libLogger.so beside it.
  #
  # GCC's flow analysis sees the checker's inserted code and warns of "maybe uninitialized"
  # values inside the standard library (std::function in <regex>); the plain build keeps
  # the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options(${ZENTRIVO_SANITIZE_RUNTIME})
    set(CMAKE_ENABLE_EXPORTS ON)
    add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-Wno-maybe-uninitialized>")
  endif()
endif()
