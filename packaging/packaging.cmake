# Installing and packaging: `make package` gives a Debian package of the client
# (fieldora_<version>_<arch>.deb) and one of the demo API (fieldora-demo-api_...deb); on
# Windows the same rules give the NSIS installer "Fieldora.exe" with the Qt runtime beside
# the host (see the README, "Install").

set(FIELDORA_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

if(WIN32)
  # The host at the top, the libraries in data/, the Qt runtime gathered by windeployqt.
  set(FIELDORA_INSTALL_HOST_DIR .)
  set(FIELDORA_INSTALL_DATA_DIR data)
  install(TARGETS fieldora RUNTIME DESTINATION ${FIELDORA_INSTALL_HOST_DIR} COMPONENT client)
  install(TARGETS app fieldora_core
          RUNTIME DESTINATION ${FIELDORA_INSTALL_DATA_DIR} COMPONENT client
          LIBRARY DESTINATION ${FIELDORA_INSTALL_DATA_DIR} COMPONENT client)
  get_target_property(_qmake Qt6::qmake IMPORTED_LOCATION)
  get_filename_component(_qtbin "${_qmake}" DIRECTORY)
  find_program(FIELDORA_WINDEPLOYQT windeployqt HINTS "${_qtbin}" REQUIRED)
  install(CODE "
    execute_process(COMMAND \"${FIELDORA_WINDEPLOYQT}\" --release --no-compiler-runtime
                    --dir \"\${CMAKE_INSTALL_PREFIX}\"
                    \"\${CMAKE_INSTALL_PREFIX}/fieldora.exe\"
                    \"\${CMAKE_INSTALL_PREFIX}/data/app.dll\"
                    \"\${CMAKE_INSTALL_PREFIX}/data/fieldora_core.dll\"
                    COMMAND_ERROR_IS_FATAL ANY)" COMPONENT client)
  install(FILES ${CMAKE_SOURCE_DIR}/app/assets/fonts/OFL.txt DESTINATION licenses RENAME Nunito-OFL.txt
          COMPONENT client)

  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_NAME "Fieldora")
  set(CPACK_PACKAGE_VENDOR "Fieldora")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  # The installer's name is the one the update dialog links: media/app/Fieldora.exe.
  set(CPACK_PACKAGE_FILE_NAME "Fieldora")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Fieldora")
  set(CPACK_PACKAGE_EXECUTABLES "fieldora;Fieldora")
  set(CPACK_COMPONENTS_ALL client)
  set(CPACK_NSIS_DISPLAY_NAME "Fieldora")
  set(CPACK_NSIS_PACKAGE_NAME "Fieldora")
  set(CPACK_NSIS_MUI_ICON "${CMAKE_SOURCE_DIR}/host/windows/resources/app_icon.ico")
  set(CPACK_NSIS_MUI_UNIICON "${CMAKE_SOURCE_DIR}/host/windows/resources/app_icon.ico")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "fieldora.exe")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  include(CPack)
  return()
endif()

# Packages come from the normal tree only; the sanitizer tree neither installs nor packages.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR FIELDORA_SANITIZE)
  return()
endif()

include(GNUInstallDirs)
# The host finds data/ beside itself, so both live in one private folder; a small command on the
# PATH starts it.
set(FIELDORA_INSTALL_HOST_DIR ${CMAKE_INSTALL_LIBDIR}/fieldora)
install(TARGETS fieldora RUNTIME DESTINATION ${FIELDORA_INSTALL_HOST_DIR} COMPONENT client)
install(TARGETS app fieldora_core LIBRARY DESTINATION ${FIELDORA_INSTALL_HOST_DIR}/data COMPONENT client)
# Found from where the command itself is, so the same file serves any installation prefix.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/fieldora-command
     CONTENT "#!/bin/sh\nexec \"$(dirname \"$(readlink -f \"$0\")\")/../${FIELDORA_INSTALL_HOST_DIR}/fieldora\" \"$@\"\n"
     @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/fieldora-command DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME fieldora COMPONENT client)
install(FILES ${FIELDORA_PACKAGING_DIR}/fieldora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT client)
install(FILES ${FIELDORA_PACKAGING_DIR}/fieldora.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT client)
install(FILES ${CMAKE_SOURCE_DIR}/app/assets/fonts/OFL.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fieldora
        RENAME Nunito-OFL.txt COMPONENT client)

# The drawn icon in the theme's sizes, from the icon the Windows build embeds.
add_executable(fieldora-icon-sizes ${FIELDORA_PACKAGING_DIR}/iconSizes.cpp)
target_link_libraries(fieldora-icon-sizes PRIVATE Qt6::Gui)
set_target_properties(fieldora-icon-sizes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
set(FIELDORA_ICON_DIR ${CMAKE_BINARY_DIR}/packaging/icons)
add_custom_command(OUTPUT ${FIELDORA_ICON_DIR}/256x256/apps/fieldora.png
  COMMAND fieldora-icon-sizes ${CMAKE_SOURCE_DIR}/host/windows/resources/app_icon.ico ${FIELDORA_ICON_DIR}
  DEPENDS fieldora-icon-sizes ${CMAKE_SOURCE_DIR}/host/windows/resources/app_icon.ico
  COMMENT "Application icon in the theme's sizes")
add_custom_target(fieldora-icons ALL DEPENDS ${FIELDORA_ICON_DIR}/256x256/apps/fieldora.png)
install(DIRECTORY ${FIELDORA_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT client)

# The demo API in a package of its own, so a real installation does not carry it.
install(TARGETS fieldora-demo-api RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
install(FILES ${CMAKE_SOURCE_DIR}/demo-api/certs/README.md ${CMAKE_SOURCE_DIR}/demo-api/certs/server.pem
              ${CMAKE_SOURCE_DIR}/demo-api/certs/server.key ${CMAKE_SOURCE_DIR}/demo-api/certs/test-ca.pem
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fieldora-demo-api/test-only-certs COMPONENT demo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fieldora)
set(CPACK_PACKAGE_VENDOR "Fieldora")
set(CPACK_PACKAGE_CONTACT "Fieldora <sviluppo@fieldora.it>")
set(CPACK_PACKAGE_VERSION ${FIELDORA_VERSION_TEXT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordini, documenti, consegne e assistenza tecnica")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME fieldora)
set(CPACK_DEBIAN_CLIENT_DESCRIPTION "Fieldora desktop client\n Customers order and read their documents, drivers work through their round,\n technicians through their service calls, administrators act for any customer.")
# The libraries' own dependencies come from the binaries; the toolkit's Italian texts are a
# package of their own on Debian.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6sql6-sqlite")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME fieldora-demo-api)
set(CPACK_DEBIAN_DEMO_DESCRIPTION "Fieldora demo API (TEST-ONLY)\n A simulator of the distributor's API for demonstrations and tests. Its certificates\n and keys are public TEST-ONLY material: never install it on a real workstation.")
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION devel)
# Private libraries of the client: not for other packages to link.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
