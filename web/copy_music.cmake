# Copies the rendered pieces (FROM/*.opus) into TO, and nothing else: a build
# folder may still hold renderings of another kind from an older build.
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(GLOB pieces "${FROM}/*.opus")
if(NOT pieces)
  message(FATAL_ERROR "no rendered music in ${FROM} (build the target orvan_web_music)")
endif()
file(COPY ${pieces} DESTINATION "${TO}")
