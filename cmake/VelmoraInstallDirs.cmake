# Where the programs and their files go under the install prefix (the
# freedesktop and FHS places), and where a program finds the files it opens
# at run time relative to its own folder, so an installed tree can be moved
# to any prefix (DESTDIR, /usr, /usr/local, /opt/...).
include(GNUInstallDirs)

# Everything the programs read at run time (the two user's guides) lives in
# one data folder of ours: /usr/share/doc may be left out of an installation
# (dpkg path-exclude), so the programs never depend on it.
set(VELMORA_DATA_NAME "velmora-serial")
set(VELMORA_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/${VELMORA_DATA_NAME}")

if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR must be relative to the prefix")
endif()
# The data folder seen from the program's folder, e.g. "../share/velmora-serial".
file(RELATIVE_PATH VELMORA_DATA_FROM_BIN "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VELMORA_INSTALL_DATADIR}")
