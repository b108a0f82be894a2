# kwt7, the command-line renderer that ships with the plug-in.
# Its commands live in a library the tests link too; measure draws its plots in the brand typeface.
add_library(kwt7_cli STATIC
    client/cli/CliAudioFile.cpp
    client/cli/CliBatch.cpp
    client/cli/CliHeaderLength.cpp
    client/cli/CliLoudness.cpp
    client/cli/CliMeasure.cpp
    client/cli/CliOptions.cpp
    client/cli/CliPlot.cpp
    client/cli/CliRender.cpp
    client/cli/CliReport.cpp
    client/cli/CliStopSignal.cpp)
kwt7_use_shared_code(kwt7_cli PUBLIC)
target_link_libraries(kwt7_cli PUBLIC KeldHwBrand PRIVATE PkgConfig::KWT7_SNDFILE PkgConfig::KWT7_EBUR128)

add_executable(kwt7 client/cli/KwT7Main.cpp)
target_link_libraries(kwt7 PRIVATE kwt7_cli)
set_target_properties(kwt7 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Developer tools.
add_executable(kwt7_demo_loop tools/DemoLoop.cpp)
kwt7_use_shared_code(kwt7_demo_loop PRIVATE)

add_executable(kwt7_kernel_design tools/KernelDesign.cpp)
target_link_libraries(kwt7_kernel_design PRIVATE greylag)

# Prints the High quality tube stage's half-band filters (engine/greylag/GreylagHalfbands.h).
add_executable(kwt7_halfband_design tools/HalfbandDesign.cpp)
target_compile_features(kwt7_halfband_design PRIVATE cxx_std_20)

# The maker's update list key tool; its signing code is shared with the tests.
add_library(kwt7_update_signing STATIC tools/UpdateSigning.cpp)
kwt7_use_shared_code(kwt7_update_signing PUBLIC)
target_link_libraries(kwt7_update_signing PRIVATE PkgConfig::KWT7_SODIUM)

add_executable(kwt7_update_key tools/UpdateKey.cpp)
target_link_libraries(kwt7_update_key PRIVATE kwt7_update_signing)

set_target_properties(kwt7_demo_loop kwt7_kernel_design kwt7_halfband_design kwt7_update_key
    PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Paints the editor and its parts into PNG files without a window (screenshots for the README
# and for looking at changes).
add_executable(kwt7_editor_shots tools/EditorShots.cpp)
kwt7_use_shared_code(kwt7_editor_shots PRIVATE)
set_target_properties(kwt7_editor_shots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The same for the displays the limiter does not ship with, on the tests' showcase unit.
add_executable(kwt7_display_shots tools/DisplayShots.cpp)
kwt7_use_shared_code(kwt7_display_shots PRIVATE)
set_target_properties(kwt7_display_shots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The face art generator: the unit's face images and the maker's brand images, drawn from the
# face layout. Its drawing code is shared with the test that keeps the committed images current.
add_library(kwt7_face_art_lib STATIC
    tools/FaceArt.cpp
    tools/FaceArtBrand.cpp
    tools/FaceArtCanvas.cpp
    tools/FaceArtMeter.cpp
    tools/FaceArtPanel.cpp
    tools/FaceArtParts.cpp)
kwt7_use_shared_code(kwt7_face_art_lib PUBLIC)
target_link_libraries(kwt7_face_art_lib PUBLIC KeldHwBrand)

add_executable(kwt7_face_art tools/FaceArtMain.cpp)
target_link_libraries(kwt7_face_art PRIVATE kwt7_face_art_lib)
target_compile_definitions(kwt7_face_art PRIVATE KWT7_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(kwt7_face_art PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
