# The desktop library's QML module "Tarnwick.Desktop": the shared styles (Styles/), the views
# (Views/) and the view models marked QML_ELEMENT. It has no plugin: QmlModule::PrepareEngine
# registers the types, so every program and test that links the library can import it.
find_package(Qt6 REQUIRED COMPONENTS Qml Quick QuickControls2 DBus)

file(GLOB tarnwick_desktop_qml CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
  "${CMAKE_CURRENT_SOURCE_DIR}/Styles/*.qml" "${CMAKE_CURRENT_SOURCE_DIR}/Views/*.qml")
list(SORT tarnwick_desktop_qml)
set_source_files_properties(Styles/Theme.qml Styles/Icons.qml Styles/FocusChain.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

set(TARNWICK_QML_IMPORT_PATH "${PROJECT_BINARY_DIR}/qml" CACHE INTERNAL "Where the build's QML modules are")

qt_add_qml_module(TarnwickDesktop
  URI Tarnwick.Desktop
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY "${TARNWICK_QML_IMPORT_PATH}/Tarnwick/Desktop"
  NO_PLUGIN
  DEPENDENCIES QtQuick
  QML_FILES ${tarnwick_desktop_qml}
  RESOURCES Assets/tarnwick.ico
)

target_link_libraries(TarnwickDesktop PUBLIC Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::DBus)

# The generated type registrations include each QML type's header by its bare name.
file(GLOB tarnwick_desktop_folders LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
foreach(folder ${tarnwick_desktop_folders})
  if(IS_DIRECTORY "${folder}")
    target_include_directories(TarnwickDesktop PRIVATE "${folder}")
  endif()
endforeach()

# Every QML file of the module, for the qmllint test.
list(TRANSFORM tarnwick_desktop_qml PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
set(TARNWICK_DESKTOP_QML_FILES ${tarnwick_desktop_qml} CACHE INTERNAL "The desktop module's QML files")

# The controls' style: Fusion with outlines that stand out in both themes. A style module of
# QML files only, found through the engine's "qrc:/qt/qml" import path.
qt_add_resources(TarnwickDesktop "tarnwick_control_style"
  PREFIX "/qt/qml/Tarnwick/Style"
  BASE "${CMAKE_CURRENT_SOURCE_DIR}/ControlStyle"
  FILES ControlStyle/qmldir ControlStyle/Button.qml ControlStyle/CheckBox.qml ControlStyle/ComboBox.qml
        ControlStyle/RadioButton.qml ControlStyle/Switch.qml ControlStyle/TextField.qml)
