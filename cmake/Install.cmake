# What `cmake --install <build> [--prefix <folder>]` puts under the prefix
# (default /usr/local; ~/.local installs for one user):
#
#   lib/loomstead/loomstead            the program
#   lib/loomstead/loomstead-picture    its picture helper, beside it
#   lib/loomstead/library/             its library folder, beside it
#   bin/loomstead                      a link to the program, found on PATH
#   share/applications/loomstead.desktop
#   share/icons/hicolor/<n>x<n>/apps/loomstead.png
#   share/mime/packages/loomstead.xml  the project, layout and wireframe files
#
# The program finds its library folder beside its real path, so starting it
# through the link works. Without DESTDIR the desktop's MIME and desktop-entry
# caches under the prefix are brought up to date, so that a double-click on a
# project opens it at once.
set(LOOMSTEAD_INSTALL_DIR lib/loomstead CACHE STRING
  "Folder under the install prefix that holds the program and its library folder")
set(_desktop ${PROJECT_SOURCE_DIR}/shell/desktop)

install(TARGETS loomstead loomstead-picture RUNTIME DESTINATION ${LOOMSTEAD_INSTALL_DIR})
install(DIRECTORY ${LOOMSTEAD_LIBRARY_OUT}/ DESTINATION ${LOOMSTEAD_INSTALL_DIR}/library)
install(FILES ${_desktop}/loomstead.desktop DESTINATION share/applications)
install(FILES ${_desktop}/loomstead-mime.xml DESTINATION share/mime/packages RENAME loomstead.xml)
install(DIRECTORY ${_desktop}/icons/ DESTINATION share/icons/hicolor)

install(CODE "
  set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(_program \"\${_root}/${LOOMSTEAD_INSTALL_DIR}/loomstead\")
  if(IS_ABSOLUTE \"${LOOMSTEAD_INSTALL_DIR}\")
    set(_program \"\$ENV{DESTDIR}${LOOMSTEAD_INSTALL_DIR}/loomstead\")
  endif()
  file(MAKE_DIRECTORY \"\${_root}/bin\")
  file(RELATIVE_PATH _target \"\${_root}/bin\" \"\${_program}\")
  message(STATUS \"Installing: \${_root}/bin/loomstead -> \${_target}\")
  file(CREATE_LINK \"\${_target}\" \"\${_root}/bin/loomstead\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_root}/bin/loomstead\")

  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(_update_mime update-mime-database)
    if(_update_mime)
      execute_process(COMMAND \"\${_update_mime}\" \"\${_root}/share/mime\" RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(WARNING \"update-mime-database failed: project files may not open by double-click\")
      endif()
    endif()
    find_program(_update_desktop update-desktop-database)
    if(_update_desktop)
      execute_process(COMMAND \"\${_update_desktop}\" \"\${_root}/share/applications\" RESULT_VARIABLE _result)
      if(NOT _result EQUAL 0)
        message(WARNING \"update-desktop-database failed: the desktop may not offer Loomstead Pro for project files\")
      endif()
    endif()
  endif()
")
