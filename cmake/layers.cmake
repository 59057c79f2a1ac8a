# The layer table: one entry per folder, "layer folder library", lowest layer first. A file may
# include headers of its own folder and of folders on lower layers; folders that share a layer
# never include each other. Each folder's library links the libraries one layer down ("-": the
# folder holds executables, which name their libraries themselves). ARCHITECTURE.md shows the
# same table.
set(RV_LAYERS
  "0 platform/os rv_platform_os"
  "0 platform/classlib rv_platform_classlib"
  "0 platform/vst2 rv_platform_vst2"
  "0 platform/ui rv_platform_ui"
  "1 engine rv_engine"
  "2 modules/control rv_modules_control"
  "3 modules/sound rv_modules_sound"
  "4 core rv_core"
  "5 gui rv_gui"
  "6 controls rv_controls"
  "7 hosting rv_hosting"
  "8 registry rv_registry"
  "9 vst rv_vst"
  "10 tests/support rv_patch_writer"
  "11 tools -"
  "12 tests -"
  "13 bench -")

# rv_layer_of(path layer folder): the table entry whose folder holds path (the longest match), or
# empty outputs when none does.
function(rv_layer_of path out_layer out_folder)
  set(best_layer "")
  set(best_folder "")
  foreach(entry IN LISTS RV_LAYERS)
    string(REPLACE " " ";" fields "${entry}")
    list(GET fields 0 layer)
    list(GET fields 1 folder)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best_folder}" best_length)
    if(length GREATER best_length)
      string(FIND "${path}/" "${folder}/" at)
      if(at EQUAL 0)
        set(best_layer "${layer}")
        set(best_folder "${folder}")
      endif()
    endif()
  endforeach()
  set(${out_layer} "${best_layer}" PARENT_SCOPE)
  set(${out_folder} "${best_folder}" PARENT_SCOPE)
endfunction()
