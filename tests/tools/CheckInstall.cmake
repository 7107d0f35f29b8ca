# Installs the build into a fresh prefix and checks the installed layout:
# program, CLI, templates, guide, icon, desktop entry and file type in their
# places, and the installed CLI finding its blank template.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
  bin/veltrano-cli
  bin/veltrano-cli-draw
  share/veltrano/new.tvb
  share/veltrano/lbhd.tvb
  share/veltrano/请先阅读.txt
  share/veltrano/help/index.html
  share/icons/hicolor/scalable/apps/veltrano.svg
  share/icons/hicolor/48x48/apps/veltrano.png
  share/icons/hicolor/256x256/apps/veltrano.png
  share/applications/veltrano.desktop
  share/mime/packages/veltrano.xml)
if(WITH_GUI)
  list(APPEND expected bin/veltrano)
endif()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The guide's pictures all arrive with it.
file(READ ${PREFIX}/share/veltrano/help/index.html guide)
string(REGEX MATCHALL "src=\"[^\"]+\"" pictures "${guide}")
foreach(picture ${pictures})
  string(REGEX REPLACE "src=\"([^\"]+)\"" "\\1" path "${picture}")
  if(NOT EXISTS ${PREFIX}/share/veltrano/help/${path})
    message(FATAL_ERROR "guide picture missing: ${path}")
  endif()
endforeach()

# The installed CLI makes a project from the installed template, with its
# working folder inside the prefix.
set(ENV{XDG_STATE_HOME} ${PREFIX}/state)
execute_process(COMMAND ${PREFIX}/bin/veltrano-cli new ${PREFIX}/made.Vlt
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installed veltrano-cli new failed (${status}): ${errors}")
endif()
# The first 16 bytes: the signature "TavrinPyloxZuvo.".
file(READ ${PREFIX}/made.Vlt signature LIMIT 16 HEX)
if(NOT signature STREQUAL "54617672696e50796c6f785a75766f2e")
  message(FATAL_ERROR "installed CLI wrote no project: '${signature}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
