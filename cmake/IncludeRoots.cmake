# Each target sees only its own include roots, so the build enforces the
# layers: the model library cannot reach Widgets or Quillmast/ui, TessalCore
# cannot reach Quillmast. A root is a folder in the build tree whose only
# entries link to the source folders that the target may include, so the
# spelling stays "Quillmast/model/pane/PaneManager.h".
set(QM_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

function(quillmast_include_root target scope folder)
  set(root ${QM_INCLUDE_ROOTS}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Qt keeps every module side by side under one include folder, which QtCore
# itself adds: linking QtCore alone would let <QtWidgets/QWidget> compile.
# The modules without a GUI get a root that holds only them; Gui and Widgets
# still add the full folder to the targets that link them.
function(quillmast_narrow_qt_include_root)
  set(full ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS})
  set(narrow ${QM_INCLUDE_ROOTS}/Qt6NoGui)
  file(MAKE_DIRECTORY ${narrow})
  foreach(module Core Concurrent Network DBus Test)
    file(CREATE_LINK ${full}/Qt${module} ${narrow}/Qt${module} SYMBOLIC)
  endforeach()
  foreach(target Qt6::Platform Qt6::Core Qt6::Concurrent Qt6::Network Qt6::DBus Qt6::Test)
    get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
    list(TRANSFORM dirs REPLACE "^${full}/?$" ${narrow})
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
  endforeach()
endfunction()
quillmast_narrow_qt_include_root()
