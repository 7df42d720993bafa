# Run by the build (cmake -P): fails it when a file of src/game includes a header its layer
# may not reach.
#
#   core/rules/ and what the rules library holds: no scene, drawing or app header
#   what the base library holds:                    only its own, the rules' and the engine's
#   core/:                                          no game/scenes/ header, and of the
#                                                   features and the app only what the base
#                                                   library holds
#   core/rules/, core/round/, core/machine/, core/wallet/: no game/app/ header
#
# KNOWN lists the includes that break a rule today, one "file -> header" a line; they are to
# go, and a new one fails the build, as does a listed one that is gone. SOURCE_DIR is src/game, STAMP the file to touch on success.
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h)
file(STRINGS ${KNOWN} known REGEX "^[^#].*->")
set(rules_files ${RULES_FILES})
set(base_files ${BASE_FILES})

set(broken "")
set(found "")
foreach(file ${files})
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"")
  list(FIND rules_files ${file} in_rules)
  list(FIND base_files ${file} in_base)
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    set(why "")
    if(in_rules GREATER -1 OR file MATCHES "^core/rules/")
      # The rules reach only their own library and the engine's pure parts.
      string(REGEX REPLACE "^game/" "" inside "${header}")
      string(REGEX REPLACE "\\.h$" ".cpp" inside_cpp "${inside}")
      list(FIND rules_files ${inside} own_header)
      list(FIND rules_files ${inside_cpp} own_source)
      if(header MATCHES "^engine/(core|physics|files)/" OR header STREQUAL "engine/display/geometry.h"
         OR own_header GREATER -1 OR own_source GREATER -1)
      else()
        set(why "the rules include neither scenes, drawing nor the app")
      endif()
    endif()
    if(in_base GREATER -1 AND header MATCHES "^game/")
      string(REGEX REPLACE "^game/" "" inside "${header}")
      list(FIND base_files ${inside} base_header)
      list(FIND rules_files ${inside} rules_header)
      if(base_header EQUAL -1 AND rules_header EQUAL -1)
        set(why "the base reaches only its own, the rules and the engine")
      endif()
    endif()
    if(file MATCHES "^core/" AND in_rules EQUAL -1 AND in_base EQUAL -1
       AND header MATCHES "^game/(app|minigames|ui|utilities)/")
      string(REGEX REPLACE "^game/" "" inside "${header}")
      list(FIND base_files ${inside} base_header)
      list(FIND rules_files ${inside} rules_header)
      if(base_header EQUAL -1 AND rules_header EQUAL -1)
        set(why "core/ reaches only the base and the rules below it, no feature or app header")
      endif()
    endif()
    if(file MATCHES "^core/" AND header MATCHES "^game/scenes/")
      set(why "core/ opens overlays by name and includes no scene")
    endif()
    if(file MATCHES "^core/(rules|round|machine|wallet)/" AND header MATCHES "^game/app/")
      set(why "the rules, the round, the machine's presentation and the wallet read nothing of the app")
    endif()
    if(why)
      list(FIND known "${file} -> ${header}" is_known)
      if(is_known EQUAL -1)
        string(APPEND broken "  src/game/${file} includes ${header}: ${why}\n")
      else()
        list(APPEND found "${file} -> ${header}")
      endif()
    endif()
  endforeach()
endforeach()

# A listed crossing that is gone has its line deleted, so the list says what is left.
set(gone "")
foreach(entry ${known})
  list(FIND found "${entry}" still)
  if(still EQUAL -1)
    string(APPEND gone "  ${entry}\n")
  endif()
endforeach()

if(broken)
  message(FATAL_ERROR "An include crosses the game's layers:\n${broken}")
endif()
if(gone)
  message(FATAL_ERROR "layers_known.txt lists crossings that are gone; delete their lines:\n${gone}")
endif()
file(TOUCH ${STAMP})
