# Checks the direction of includes between Velmora's libraries; run as a script:
#   cmake -DSOURCE_DIR=<repository> -DWIDGETS_DIR=<QtWidgets header folder> [-DSTAMP=<file>]
#         -P cmake/CheckLayering.cmake
# Libraries are stacked Support < Model < Services < Store < Research, Listing, SearchAds
# < Assistant, MCP < Views < App; inside Views the kit sits below the chrome and the window's
# frame (Shell), and those below the other screens. A file may include headers of its own library
# and of libraries below it, never of one above it or beside it; tests belong to their folder's
# library. Below Views nothing includes Qt Widgets (the test harness in Support/testing aside), and
# velmora-mcp includes no Velmora header.
# Any breach is listed and fails the script (and so the build). On success STAMP is touched.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayering: SOURCE_DIR is not set")
endif()

# Tier of each library, by its folder under src/ (Views by its subfolder).
set(tier_Support 0)
set(tier_Model 1)
set(tier_Services 2)
set(tier_Store 3)
set(tier_Research 4)
set(tier_Listing 4)
set(tier_SearchAds 4)
set(tier_Assistant 5)
set(tier_MCP 5)
set(tier_Views/Kit 6)
set(tier_Views/Chrome 7)
set(tier_Views/Shell 7)
set(tier_Views 8)
set(tier_App 9)
# Libraries of one tier may not include each other unless named here (includer>included). The
# assistant's tool kit reuses the MCP bridge's read tools and rows rather than copying them; the
# ranking screens reuse the keyword views' buttons and labels; the assistant's term lists track their
# terms with the ranking screens' track button; the trending screens reuse the ranking rows, sheets and
# track buttons and the keyword views' labels; the market and listing screens reuse the ranking rows,
# sheets, market read and track buttons and the keyword views' labels; the settings window writes its
# help with the assistant's Markdown view.
set(allowed_sideways "Listing>Research;Assistant>MCP;Views/Rankings>Views/Keywords;Views/Assistant>Views/Rankings;Views/Trending>Views/Rankings;Views/Trending>Views/Keywords;Views/Market>Views/Rankings;Views/Market>Views/Keywords;Views/Listing>Views/Rankings;Views/Listing>Views/Keywords;Views/Settings>Views/Assistant")
# The first tier whose files may use Qt Widgets.
set(widgets_tier 6)

# The library a path under src/ belongs to ("Views/Kit", "Store", ...); empty when none.
function(library_of path out)
  set(${out} "" PARENT_SCOPE)
  if(path MATCHES "^Views/([A-Za-z]+)/")
    set(name "Views/${CMAKE_MATCH_1}")
  elseif(path MATCHES "^([A-Za-z]+)/")
    set(name "${CMAKE_MATCH_1}")
  else()
    return()
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(tier_of library out)
  if(DEFINED tier_${library})
    set(${out} ${tier_${library}} PARENT_SCOPE)
  elseif(library MATCHES "^Views/")
    set(${out} ${tier_Views} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(widget_headers "")
if(WIDGETS_DIR)
  file(GLOB widget_paths RELATIVE ${WIDGETS_DIR} ${WIDGETS_DIR}/Q*)
  foreach(header ${widget_paths})
    if(header MATCHES "^Q[A-Za-z]+$")
      list(APPEND widget_headers ${header})
    endif()
  endforeach()
endif()

set(breaches "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source ${sources})
  library_of("${source}" library)
  tier_of("${library}" tier)
  if(tier STREQUAL "")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      library_of("${header}" included)
      tier_of("${included}" included_tier)
      if(included_tier STREQUAL "" OR included STREQUAL library)
        continue()
      endif()
      if(included_tier GREATER tier)
        list(APPEND breaches "src/${source}: ${library} includes ${header} of ${included}, a library above it")
      elseif(included_tier EQUAL tier AND NOT "${library}>${included}" IN_LIST allowed_sideways)
        list(APPEND breaches "src/${source}: ${library} includes ${header} of ${included}, a library beside it")
      endif()
    elseif(tier LESS widgets_tier AND NOT source MATCHES "/testing/" AND line MATCHES "#[ \t]*include[ \t]*<(Qt(Widgets|Charts)/)?([A-Za-z]+)>")
      set(header "${CMAKE_MATCH_3}")
      if(CMAKE_MATCH_1 OR header IN_LIST widget_headers)
        list(APPEND breaches "src/${source}: ${library} includes the Qt Widgets header ${header}")
      endif()
    endif()
  endforeach()
endforeach()

# velmora-mcp is a separate program: it shares no header with the application.
file(GLOB_RECURSE helper_sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/mcp-helper/*.h ${SOURCE_DIR}/mcp-helper/*.cpp)
foreach(source ${helper_sources})
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    if(line MATCHES "\"([^\"]+)\"")
      library_of("${CMAKE_MATCH_1}" included)
      tier_of("${included}" included_tier)
      if(NOT included_tier STREQUAL "")
        list(APPEND breaches "${source}: velmora-mcp includes ${CMAKE_MATCH_1} of ${included}")
      endif()
    endif()
  endforeach()
endforeach()

if(breaches)
  list(LENGTH breaches count)
  list(JOIN breaches "\n  " listed)
  message(FATAL_ERROR "Include direction: ${count} include(s) against the library order "
                      "(Support < Model < Services < Store < Research/Listing/SearchAds < Assistant/MCP "
                      "< Views < App):\n  ${listed}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
