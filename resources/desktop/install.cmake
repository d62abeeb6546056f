# The desktop entry (with the MIME types of the document families the program
# opens) and the icon it names, so that file managers offer Orvanta.
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/orvanta.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/doctype-word@2x.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME orvanta.png)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta
  PATTERN "desktop" EXCLUDE PATTERN "sources" EXCLUDE)
