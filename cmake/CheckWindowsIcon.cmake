# ctest: the Windows icon kept in the tree must be what velmira_render_icon makes of the
# drawing now, so that a changed drawing cannot leave the .exe and the installer behind.
#   cmake -DRENDER=<velmira_render_icon> -DSVG=<drawing> -DKEPT=<.ico> -DOUT=<scratch .ico> -P this
execute_process(COMMAND ${RENDER} ${SVG} 16,24,32,48,64,128,256 ${OUT} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "velmira_render_icon failed on ${SVG}")
endif()
# Pixels, not bytes: another processor's rasterizer may move an edge pixel by a step.
execute_process(COMMAND ${RENDER} --compare ${OUT} ${KEPT} RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "${KEPT} no longer follows ${SVG}: make it again with\n"
        "  velmira_render_icon ${SVG} 16,24,32,48,64,128,256 ${KEPT}")
endif()
