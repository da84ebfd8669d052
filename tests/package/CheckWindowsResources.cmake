# Each Windows program carries the icon group (the 32 x 32 image in 16 colours among its sizes),
# a version and a manifest with Common Controls 6 and per-monitor DPI awareness, and no debug
# information in a release build: that is in NAME.exe.debug beside it.
# cmake -DWRESTOOL=<wrestool> -DICOTOOL=<icotool> -DOBJDUMP=<objdump> -DPROGRAMS=<a.exe;b.exe>
#       -DVERSION=<x.y.z> -DRELEASE=<1 or 0> -DOUT=<scratch folder> -P CheckWindowsResources.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()
function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${program}: ${what}")
  endif()
endfunction()

foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME_WE)
  run(listing ${WRESTOOL} -l ${program})
  expect("${listing}" "type=group_icon" "no icon group")
  expect("${listing}" "type=version" "no version")
  expect("${listing}" "--type=24 --name=1" "no manifest")

  run(icon ${WRESTOOL} -x --type=group_icon -o ${OUT}/${name}.ico ${program})
  run(sizes ${ICOTOOL} -l ${OUT}/${name}.ico)
  foreach(size 16 24 48 256)
    expect("${sizes}" "--width=${size} --height=${size}" "no ${size} x ${size} icon")
  endforeach()
  expect("${sizes}" "--width=32 --height=32 --bit-depth=4 --palette-size=16" "no 32 x 32 icon in 16 colours")

  run(manifest ${WRESTOOL} -x --raw --type=24 ${program})
  expect("${manifest}" "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"" "no Common Controls 6")
  expect("${manifest}" ">PerMonitorV2, System</dpiAwareness>" "not per-monitor (version 2) aware")
  expect("${manifest}" ">true</dpiAware>" "no system awareness to fall back on")
  expect("${manifest}" ">UTF-8</activeCodePage>" "not UTF-8")

  # The version's strings are UTF-16: their NULs go before they are compared.
  execute_process(COMMAND ${WRESTOOL} -x --raw --type=version ${program} COMMAND tr -d "\\000"
                  OUTPUT_VARIABLE version)
  expect("${version}" "ProductName.*Torvani" "no product name")
  expect("${version}" "ProductVersion.*${VERSION}" "not version ${VERSION}")
  expect("${version}" "LegalCopyright.*Copyright" "no copyright")
  expect("${version}" "FileDescription.*Torvani" "no description")

  if(NOT RELEASE)
    continue()
  endif()
  run(sections ${OBJDUMP} -h ${program})
  if(sections MATCHES "\\.debug_")
    message(FATAL_ERROR "${program} carries debug information")
  endif()
  expect("${sections}" "\\.gnu_debuglink" "no link to its debug information")
  run(kept ${OBJDUMP} -h ${program}.debug)
  expect("${kept}" "\\.debug_info" "${program}.debug holds no debug information")
endforeach()
