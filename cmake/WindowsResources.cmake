# The icon and version a Windows program carries, as Explorer shows them. The icon
# is made by progkv717-icon on the building system (scripts/windows passes it in).
set(PROGKV717_WINDOWS_ICON "" CACHE FILEPATH "The .ico the Windows programs carry (made by progkv717-icon)")

function(progkv717_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(PROGKV717_RC_NAME ${target})
    set(PROGKV717_RC_DESCRIPTION "${description}")
    if(PROGKV717_WINDOWS_ICON)
        set(PROGKV717_RC_ICON "1 ICON \"${PROGKV717_WINDOWS_ICON}\"")
    else()
        set(PROGKV717_RC_ICON "")
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/desktop/windows/progkv717.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
