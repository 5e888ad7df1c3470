# Warnings on for the project's own code; third-party headers come in as system headers.
function(zentrivo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
  if(ZENTRIVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
option(ZENTRIVO_WERROR "Treat warnings as errors" OFF)
