# The world-session message envelopes and their payload records.
find_package(glm REQUIRED)

target_sources(yeln_protocol PRIVATE
  src/messages/tagged.cpp
  src/messages/debug_text.cpp
  src/messages/combat.cpp
  src/messages/snapshot.cpp
  src/messages/presence.cpp
  src/messages/session.cpp
  src/messages/inventory.cpp
  src/messages/social_state.cpp
  src/messages/scene_mesh_override.cpp
  src/messages/server_message.cpp
  src/messages/client_message.cpp)
target_link_libraries(yeln_protocol PUBLIC glm::glm)

yeln_add_tests(yeln_protocol_messages_tests SOURCES
  tests/messages/server_message_test.cpp
  tests/messages/combat_test.cpp
  tests/messages/payloads_test.cpp
  tests/messages/client_message_test.cpp
  tests/messages/scene_mesh_override_test.cpp
  tests/messages/one_pass_test.cpp
  LIBS yeln_protocol)

yeln_add_fuzz(yeln_protocol_messages_fuzz SOURCE fuzz/messages/fuzz.cpp SEEDS fuzz/messages/seeds.cpp
  LIBS yeln_protocol)
