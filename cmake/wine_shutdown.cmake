# Ends the Wine server of a build tree's private prefix and removes the
# prefix, after the Windows tests:
#   cmake -DHOME=<build>/wine -P wine_shutdown.cmake
set(ENV{WINEPREFIX} "${HOME}/prefix")
set(ENV{TMPDIR} "${HOME}/tmp")
execute_process(COMMAND wineserver -k OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND wineserver -w OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${HOME}")
