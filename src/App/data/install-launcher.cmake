# Writes the launcher entry when Velmora is installed, not when it is configured: its Exec names the
# program where this install puts it, so `cmake --install --prefix X` (with DESTDIR or not) gives a
# launcher that starts X/bin/velmora. Set before it runs: velmora_launcher_template, velmora_bindir and
# velmora_datadir (the last two as GNUInstallDirs gives them, relative to the prefix or absolute).
foreach(dir velmora_bindir velmora_datadir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
# Inside the quotes of an Exec line `"`, `` ` ``, `$` and `\` take a backslash, and every backslash
# of the entry's text is written twice again; a `%` is written `%%`.
set(program "${velmora_bindir}/velmora")
string(REPLACE "\\" "\\\\\\\\" program "${program}")
string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" program "${program}")
string(REPLACE "%" "%%" program "${program}")
set(VELMORA_INSTALLED_PROGRAM "${program}")
set(entry "$ENV{DESTDIR}${velmora_datadir}/applications/velmora.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${velmora_launcher_template}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${velmora_datadir}/applications/velmora.desktop")
