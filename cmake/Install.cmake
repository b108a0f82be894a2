# Where each shipped file goes under an install prefix (/usr for the Debian package): the plug-in
# bundles where hosts look for them, the standalone app and kwt7 on the PATH, the app's desktop
# entry and icons, the man pages and the documents. packaging/package.sh installs this into a
# staging root and builds the .deb and the tarball from it.
set(KWT7_PACKAGE_NAME kw-t7)

install(DIRECTORY "$<TARGET_GENEX_EVAL:KwT7_VST3,$<TARGET_PROPERTY:KwT7_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<TARGET_FILE_DIR:KwT7_LV2>" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)

# The app's file name has no spaces: it is typed as a command too.
install(PROGRAMS "$<TARGET_FILE:KwT7_Standalone>" DESTINATION bin RENAME ${KWT7_PACKAGE_NAME})
install(PROGRAMS "$<TARGET_FILE:kwt7>" DESTINATION bin)

# The desktop entry and its icon are named by the app's id, as desktops expect.
install(FILES packaging/com.kelderwick.kwt7.desktop DESTINATION share/applications)
file(GLOB kwt7_app_icons RELATIVE ${PROJECT_SOURCE_DIR}/resources/brand
    ${PROJECT_SOURCE_DIR}/resources/brand/app-icon-*.png)
foreach(icon IN LISTS kwt7_app_icons)
    string(REGEX REPLACE "^app-icon-([0-9]+)\\.png$" "\\1" size ${icon})
    install(FILES resources/brand/${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME com.kelderwick.kwt7.png)
endforeach()

# kwt7's man page is written from its --help when packaging (help2man); the app's is ours.
install(FILES packaging/kw-t7.1 DESTINATION share/man/man1)

install(FILES README.md LICENSE resources/THIRD-PARTY-NOTICES.txt DESTINATION share/doc/${KWT7_PACKAGE_NAME})

# The package's name for packaging/package.sh, which names the .deb and its documents folder by it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/packaging/package.env CONTENT "name=${KWT7_PACKAGE_NAME}\n")
