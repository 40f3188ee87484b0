# ctest: the Windows icon kept in the tree must be what velmira_render_icon makes of the
# drawing now, so that a changed drawing cannot leave the .exe and the installer behind.
#   cmake -DRENDER=<velmira_render_icon> -DSVG=<drawing> -DKEPT=<.ico> -DOUT=<scratch .ico> -P this
execute_process(COMMAND ${RENDER} ${SVG} 16,24,32,48,64,128,256 ${OUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "velmira_render_icon failed on ${SVG}")
endif()
file(SHA256 ${OUT} made)
file(SHA256 ${KEPT} kept)
if(NOT made STREQUAL kept)
    message(FATAL_ERROR "${KEPT} no longer follows ${SVG}: make it again with\n"
        "  velmira_render_icon ${SVG} 16,24,32,48,64,128,256 ${KEPT}")
endif()
