# The installed program: `cmake --install <build> --prefix P` puts the program folder in P/lib/zorvane (the
# program, every library it and its components load, the help collection, the icons, the report
# templates, the default portfolio and the tools), a link P/bin/zorvane to the program, and the desktop's
# files in P/share: the menu entry, the program icon in the hicolor theme's sizes and the ".zvd" type.
# Every library finds the others beside itself (RPATH $ORIGIN), and the program finds its files from its
# own folder, so the folder runs wherever it is installed or moved. `cpack` (the "package" target) makes
# the Debian package from the same rules. Tests and benchmarks are not installed.
set(ZV_INSTALL_DIR lib/zorvane)

# Our own shared libraries `target` links, directly or through others, into the list named `out`.
function(zv_collect_libraries target out)
  set(found ${${out}})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo current)
    get_target_property(links ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET ${link} OR link IN_LIST found)
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      if(imported)
        continue()
      endif()
      list(APPEND found ${link})
      list(APPEND todo ${link})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The program, the three component libraries, the window libraries of every folder after the shell, the
# libraries of the browser, strategy, charts and help windows, the network halves of the downloader and
# the market-data link and the grid's spreadsheet export (all of these are loaded by path, so nothing
# links them), and the tools.
set(zv_installed Zorvane ZVdbFunctions ZorvaneAddon ZVPriceDownloader ${ZV_WINDOW_FOLDER_LIBRARIES} zvweb
    zvwriteoptionwin zvchartswin zvhelpwin zvnetwork zvddelink zvgridexcel zvmakedefault zvmakeportfolio)
set(zv_targets ${zv_installed})
foreach(t IN LISTS zv_installed)
  zv_collect_libraries(${t} zv_targets)
endforeach()
set(zv_shared)
foreach(t IN LISTS zv_targets)
  get_target_property(type ${t} TYPE)
  if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    list(APPEND zv_shared ${t})
  endif()
endforeach()
install(TARGETS ${zv_shared}
    RUNTIME DESTINATION ${ZV_INSTALL_DIR}
    LIBRARY DESTINATION ${ZV_INSTALL_DIR}
    NAMELINK_SKIP)

# The files the program opens from its folder, as the build leaves them in bin/.
install(FILES ${ZV_BIN_DIR}/Zorvane.qhc ${ZV_BIN_DIR}/Zorvane.qch ${ZV_BIN_DIR}/Zvdata.zvd
    DESTINATION ${ZV_INSTALL_DIR})
install(DIRECTORY ${ZV_BIN_DIR}/Icons ${ZV_BIN_DIR}/Reports DESTINATION ${ZV_INSTALL_DIR})

# The command on the PATH, a relative link so that the prefix can move.
install(CODE "
  set(zv_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(MAKE_DIRECTORY \"\${zv_bin}\")
  file(REMOVE \"\${zv_bin}/zorvane\")
  file(CREATE_LINK ../${ZV_INSTALL_DIR}/Zorvane \"\${zv_bin}/zorvane\" SYMBOLIC)
  message(STATUS \"Installing: \${zv_bin}/zorvane -> ../${ZV_INSTALL_DIR}/Zorvane\")")

# The desktop's files: the menu entry, the ".zvd" type, the program icon in the hicolor theme.
set(zv_package_dir ${PROJECT_SOURCE_DIR}/tools/package)
install(FILES ${zv_package_dir}/zorvane.desktop DESTINATION share/applications)
install(FILES ${zv_package_dir}/zorvane-zvd.xml DESTINATION share/mime/packages)
install(DIRECTORY ${ZV_ICON_THEME_DIR}/ DESTINATION share/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/app/common/resources/pictures/zorvane.svg
    DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package: `cmake --build build --target package` gives build/zorvane_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvane)
set(CPACK_PACKAGE_VENDOR "Zorvane Software")
set(CPACK_PACKAGE_CONTACT "Zorvane Software <support@zorvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trading portfolio, cash ledger and results for the private trader")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvane keeps a private trader's portfolio: shares, options, warrants, CFDs and futures, the cash of each
trading account, dividends, finance costs, option strategies, a trading journal and a watch list, and
shows the results in grids, charts and printed reports.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zorvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zorvane.com/")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The libraries the files link, by the package names dpkg-shlibdeps finds for them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt by name, so no file links it: the help collection's database driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, fonts-dejavu-core")
include(CPack)
