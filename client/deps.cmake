# Every game library and engine part the client's subsystems draw on.
target_link_libraries(yeln_client_core PUBLIC
  yeln_archive yeln_dds yeln_act yeln_thing yeln_sce yeln_types yeln_protocol
  yeln_content yeln_domain yeln_dfm yeln_dfm_client yeln_net_client yeln_tree_runtime yeln_durizirir
  engine_core engine_log engine_unicode engine_ecs engine_app engine_time engine_tasks
  engine_assets engine_window engine_input engine_transform engine_gpu engine_render
  engine_ui engine_text engine_audio engine_diagnostics engine_json)

# The client tests build their game data with the fixture kit. The test target
# is created after this file is read, so the link waits for the end of the directory.
function(_yeln_client_test_deps)
  if(TARGET yeln_client_tests)
    target_link_libraries(yeln_client_tests PRIVATE yeln_fixture_kit yeln_tree_spt_writer yeln_test_ws_server)
    # Synthetic tree files and tree placement blocks shared with the tree bridge's tests.
    target_include_directories(yeln_client_tests PRIVATE ${PROJECT_SOURCE_DIR}/libs/yeln-durizirir/tests
      ${PROJECT_SOURCE_DIR}/tree-runtime/tests)
    # The X server of the tests that need a real display, and the window
    # system's own calls they talk to it with.
    target_include_directories(yeln_client_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/window/tests)
    target_link_libraries(yeln_client_tests PRIVATE X11)
  endif()
endfunction()
cmake_language(DEFER CALL _yeln_client_test_deps)

# The animated-thing shader (GLSL under assets/shaders/), compiled in.
add_library(yeln_animated_thing_shader)
target_include_directories(yeln_animated_thing_shader PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
yeln_embed_files(yeln_animated_thing_shader NAMESPACE yeln_client::animated_thing_shader_file HEADER scene/animated_thing_shader_file.hpp FILES
  ${PROJECT_SOURCE_DIR}/assets/shaders/gpu_animated_thing.glsl)
target_link_libraries(yeln_client_core PUBLIC yeln_animated_thing_shader)

# The particle shader of legacy models' emitters, compiled in.
add_library(yeln_thing_particle_shader)
target_include_directories(yeln_thing_particle_shader PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
yeln_embed_files(yeln_thing_particle_shader NAMESPACE yeln_client::thing_particle_shader_file HEADER world_objects/thing_particle_shader_file.hpp FILES
  ${PROJECT_SOURCE_DIR}/assets/shaders/gpu_thing_particle.glsl)
target_link_libraries(yeln_client_core PUBLIC yeln_thing_particle_shader)

# The start-up error box of platform/ comes before any engine window.
find_package(SDL2 REQUIRED)
target_link_libraries(yeln_client_core PRIVATE SDL2::SDL2)
# On X, the box keeps the window system's errors from ending the process
# (platform/window_system_errors).
find_package(X11)
if(X11_FOUND AND NOT APPLE AND NOT WIN32)
  target_link_libraries(yeln_client_core PRIVATE X11::X11)
  target_compile_definitions(yeln_client_core PRIVATE YELN_HAVE_X11)
endif()
