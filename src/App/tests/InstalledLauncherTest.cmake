# cmake -DBUILD=<build folder> -DOUT=<scratch folder> -P InstalledLauncherTest.cmake
# Installs the launcher entry under prefixes other than the configured one and checks that its Exec
# names the program where that install puts it.
file(REMOVE_RECURSE "${OUT}")

function(expect_exec desktop_file expected)
  if(NOT EXISTS "${desktop_file}")
    message(FATAL_ERROR "no launcher entry at ${desktop_file}")
  endif()
  file(STRINGS "${desktop_file}" exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=${expected}")
    message(FATAL_ERROR "${desktop_file}: ${exec}, expected Exec=${expected}")
  endif()
endfunction()

function(install_launcher prefix destdir)
  set(ENV{DESTDIR} "${destdir}")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component launcher
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} failed: ${result}")
  endif()
endfunction()

# A prefix of the user's own, with a space in it.
install_launcher("${OUT}/my apps" "")
expect_exec("${OUT}/my apps/share/applications/velmora.desktop" "\"${OUT}/my apps/bin/velmora\"")

# A package staged in DESTDIR: the entry lies in the stage and names the final place.
install_launcher("/opt/velmora" "${OUT}/stage")
expect_exec("${OUT}/stage/opt/velmora/share/applications/velmora.desktop" "\"/opt/velmora/bin/velmora\"")

# Characters an Exec line must escape.
install_launcher("${OUT}/100% \"odd\" $HOME" "")
expect_exec("${OUT}/100% \"odd\" $HOME/share/applications/velmora.desktop"
            "\"${OUT}/100%% \\\\\"odd\\\\\" \\\\$HOME/bin/velmora\"")
