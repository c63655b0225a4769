# Writes the page's service worker (sw.js, from sw.js.in) once the page's files
# are all there: its cache is named by a hash of every file it serves, so each
# build gets a cache of its own.
file(GLOB music RELATIVE "${PAGE}" "${PAGE}/music/*.opus")
set(title index.html orvan4.js orvan4.wasm.gz orvan4.data.gz orvan4.wasm orvan4.data manifest.webmanifest
          icons/192.png icons/512.png)
set(hashes "")
foreach(file IN LISTS title music)
  if(NOT EXISTS "${PAGE}/${file}")
    message(FATAL_ERROR "the page has no ${file}")
  endif()
  file(SHA256 "${PAGE}/${file}" hash)
  string(APPEND hashes "${hash} ${file}\n")
endforeach()
string(SHA256 all "${hashes}")
string(SUBSTRING "${all}" 0 16 ORVAN_PAGE_HASH)
# The plain code and package are fetched only by a browser that cannot unpack the
# gzipped ones: kept at install they would double the first visit, so they are
# kept when fetched instead.
list(REMOVE_ITEM title orvan4.wasm orvan4.data)
list(TRANSFORM title PREPEND "'./")
list(TRANSFORM title APPEND "'")
list(JOIN title ", " ORVAN_PAGE_TITLE_FILES)
string(PREPEND ORVAN_PAGE_TITLE_FILES "'./', ")
list(TRANSFORM music PREPEND "'./")
list(TRANSFORM music APPEND "'")
list(JOIN music ", " ORVAN_PAGE_MUSIC_FILES)
configure_file("${SOURCE}" "${PAGE}/sw.js" @ONLY)
