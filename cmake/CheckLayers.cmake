# The plain C++ layers (platform, model and the formats) must never reach Qt, directly or through
# another library: their tests run without a display and the formats stay usable by tools. At the
# end of configuration, walk each layer's link libraries (LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES, recursively) and stop with the chain that leads to a Qt target.

set(VC_PLAIN_LAYERS platform model formats_screen formats_tape formats_disk formats quillmere_syntax quillmere_core composer suite_archive)

function(_vc_is_qt item out)
  if(item MATCHES "(^|[^A-Za-z0-9_])Qt[0-9]*::" OR item MATCHES "(^|/)(lib)?Qt[0-9][A-Za-z]*(\\.|$)")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Appends to the global property _VC_LAYER_FAULTS every chain from target to a Qt library.
function(_vc_walk_links target chain)
  get_property(visited GLOBAL PROPERTY _VC_LAYER_VISITED)
  if(target IN_LIST visited)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _VC_LAYER_VISITED ${target})

  set(items)
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(l ${target} ${prop})
    if(l)
      list(APPEND items ${l})
    endif()
  endforeach()

  foreach(item IN LISTS items)
    # Markers of links made from another directory, "::@(id)" and "::@".
    if(item MATCHES "^::@")
      continue()
    endif()
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    _vc_is_qt("${item}" qt)
    if(qt)
      set_property(GLOBAL APPEND PROPERTY _VC_LAYER_FAULTS "${chain} -> ${item}")
      continue()
    endif()
    # Other generator expressions cannot be evaluated here; the Qt test above looked into them.
    if(item MATCHES "\\$<")
      continue()
    endif()
    if(TARGET ${item})
      get_target_property(real ${item} ALIASED_TARGET)
      if(real)
        _vc_is_qt("${real}" qt)
        if(qt)
          set_property(GLOBAL APPEND PROPERTY _VC_LAYER_FAULTS "${chain} -> ${item} (${real})")
          continue()
        endif()
      else()
        set(real ${item})
      endif()
      _vc_walk_links(${real} "${chain} -> ${item}")
    endif()
  endforeach()
endfunction()

function(_vc_check_layers)
  set_property(GLOBAL PROPERTY _VC_LAYER_FAULTS "")
  foreach(layer IN LISTS VC_PLAIN_LAYERS)
    if(NOT TARGET ${layer})
      continue()
    endif()
    set_property(GLOBAL PROPERTY _VC_LAYER_VISITED "")
    _vc_walk_links(${layer} ${layer})
  endforeach()
  get_property(faults GLOBAL PROPERTY _VC_LAYER_FAULTS)
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR
      "Layering: the plain C++ layers (${VC_PLAIN_LAYERS}) must not link Qt, but:\n  ${text}\n"
      "Move the Qt-dependent code to controls/, dialogs/ or suite/.")
  endif()
endfunction()

# Deferred to the end of the top-level directory, when every layer and its links exist.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vc_check_layers)
