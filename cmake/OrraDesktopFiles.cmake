# The desktop entry and the D-Bus service file, filled with the programs they
# run where they are: the menu entry (and its five actions) the launcher, the
# service, which the bus starts only when no instance runs, the application.
# One home for both roads that write them:
#  - `cmake --install` (OrraStudio/CMakeLists.txt, install(CODE)): the
#    programs in the prefix the install is given (--prefix, or the configured
#    one), never the one configured when it differs;
#  - scripts/register-desktop, for a build, with arguments of its own:
#      cmake -DORRA_TEMPLATES=… -DORRA_LAUNCHER=… -DORRA_APPLICATION=…
#            -DORRA_ENTRY=… -DORRA_SERVICE=… [-DORRA_ARGUMENT_COUNT=n
#            -DORRA_ARGUMENT_0=… …] -P OrraDesktopFiles.cmake
# Each file is written whole beside its place, then renamed into it.

set(ORRA_DESKTOP_ID com.vantrel.OrraStudio)

# One argument quoted as desktop entries and D-Bus service files expect it:
# inside double quotes, with \ " ` $ escaped.
function(orra_exec_quoted out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "`" "\\`" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Fills `template` into `target` with @placeholder@ as `value`.
function(orra_fill_desktop_file template target placeholder value)
  file(READ "${template}" content)
  string(REPLACE "@${placeholder}@" "${value}" content "${content}")
  get_filename_component(folder "${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${target}.tmp" "${content}")
  file(RENAME "${target}.tmp" "${target}")
endfunction()

# Writes the entry to `entry` and the service to `service`; `arguments`, each
# quoted by orra_exec_quoted and led by a space, follow each program.
function(orra_write_desktop_files templates launcher application entry service arguments)
  orra_exec_quoted(command_line "${launcher}")
  orra_exec_quoted(application_command_line "${application}")
  string(APPEND command_line "${arguments}")
  string(APPEND application_command_line "${arguments}")
  # A desktop entry's value escapes \ once more, and writes a literal % as %%.
  string(REPLACE "\\" "\\\\" desktop_command_line "${command_line}")
  string(REPLACE "%" "%%" desktop_command_line "${desktop_command_line}")
  orra_fill_desktop_file("${templates}/${ORRA_DESKTOP_ID}.desktop.in" "${entry}" ORRA_EXEC "${desktop_command_line}")
  orra_fill_desktop_file("${templates}/${ORRA_DESKTOP_ID}.service.in" "${service}" ORRA_APPLICATION_EXEC
                         "${application_command_line}")
endfunction()

# An install folder (bin, share) as the install names it: a relative one
# inside the prefix of this install.
function(orra_installed_folder out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # Each argument on its own, so that none is split at a ";".
  set(arguments "")
  if(DEFINED ORRA_ARGUMENT_COUNT AND ORRA_ARGUMENT_COUNT GREATER 0)
    math(EXPR last "${ORRA_ARGUMENT_COUNT} - 1")
    foreach(index RANGE ${last})
      orra_exec_quoted(quoted "${ORRA_ARGUMENT_${index}}")
      string(APPEND arguments " ${quoted}")
    endforeach()
  endif()
  orra_write_desktop_files("${ORRA_TEMPLATES}" "${ORRA_LAUNCHER}" "${ORRA_APPLICATION}" "${ORRA_ENTRY}"
                           "${ORRA_SERVICE}" "${arguments}")
endif()
