# serwer_folder_library(<folder> [deps...]): one library per source folder, serwer_<folder>, made
# of every .cpp in it. A folder without sources yet gives an interface library.
function(serwer_folder_library folder)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(target serwer_${folder})
    if(sources)
        add_library(${target} STATIC ${sources})
        target_link_libraries(${target} PUBLIC serwer_common_cfg ${ARGN})
    else()
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE serwer_common_cfg ${ARGN})
    endif()
endfunction()
