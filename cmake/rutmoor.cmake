# One static library per source folder; every .cpp in the folder belongs to it. The
# arguments after the name are what it links: the folder libraries directly below it
# (which bring theirs) and the outside libraries it calls.
set_property(GLOBAL PROPERTY RM_FOLDER_LIBS "")

function(rm_folder_library target)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN})
    set_property(GLOBAL APPEND PROPERTY RM_FOLDER_LIBS ${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# The whole program's libraries: the top folder brings every folder below it, in layer
# order. There is no link group: a call that runs up the layers fails to link.
function(rm_program_libs target top)
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} INTERFACE ${top} m)
endfunction()
