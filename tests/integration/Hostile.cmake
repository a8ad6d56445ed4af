# The real client and session against servers that misbehave on purpose (the reference service
# and a scripted loopback server), faults around them, and what may never leak.
set(LARCHWELL_HOSTILE_DIR ${CMAKE_CURRENT_LIST_DIR}/hostile)
# The real client against the reference service and a scripted server, as the client tests use it.
set(hostile_client_sources
    ${CMAKE_CURRENT_LIST_DIR}/http/HttpFixture.cpp
    ${LARCHWELL_HOSTILE_DIR}/ClientFixture.cpp
    ${LARCHWELL_HOSTILE_DIR}/LoopbackServer.cpp)
larchwell_integration_test(larchwell_hostile_tests
    SOURCES
        ${hostile_client_sources}
        ${LARCHWELL_HOSTILE_DIR}/HostileServerTest.cpp
        ${LARCHWELL_HOSTILE_DIR}/ClientFaultTest.cpp
        ${LARCHWELL_HOSTILE_DIR}/FileServerPasswordTest.cpp
        ${LARCHWELL_HOSTILE_DIR}/SessionFaultTest.cpp
    LIBS larchwell_quota_service PkgConfig::HTTPLIB
    LABELS hostile)
target_include_directories(larchwell_hostile_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http)

# Ten thousand fetches: memory, descriptors and threads of the client stay flat. The service
# runs as a program of its own, so that this process holds only the client.
larchwell_integration_test(larchwell_client_soak
    SOURCES ${LARCHWELL_HOSTILE_DIR}/ServiceProcess.cpp ${LARCHWELL_HOSTILE_DIR}/ClientSoakTest.cpp
    LABELS soak)
add_dependencies(larchwell_client_soak larchwell-quota-service)

# Plain HTTP and lookups where the names come from a resolver of the test's own, in private
# network and mount namespaces.
larchwell_integration_test(larchwell_hostile_resolver_tests
    SOURCES
        ${hostile_client_sources}
        ${LARCHWELL_HOSTILE_DIR}/TestResolver.cpp
        ${LARCHWELL_HOSTILE_DIR}/PrivateResolverTest.cpp
    LIBS larchwell_quota_service PkgConfig::HTTPLIB
    WRAPPER ${CMAKE_CURRENT_LIST_DIR}/in-mount-namespace ${CMAKE_CURRENT_LIST_DIR}/in-network-namespace
    LABELS hostile)
target_include_directories(larchwell_hostile_resolver_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http)

# The client's memory searched for the Basic form of the password; the service runs as a program
# of its own, so that what is found is the client's.
larchwell_integration_test(larchwell_secret_memory_test
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http/HttpFixture.cpp
        ${LARCHWELL_HOSTILE_DIR}/ServiceProcess.cpp
        ${LARCHWELL_HOSTILE_DIR}/SecretMemoryTest.cpp
    LIBS larchwell_quota_service PkgConfig::HTTPLIB
    LABELS hostile)
target_include_directories(larchwell_secret_memory_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http)
add_dependencies(larchwell_secret_memory_test larchwell-quota-service)
# A test killed outright (a timeout, Ctrl-C in a shell) leaves no service running.
add_test(NAME killed_test_ends_its_services
    COMMAND ${LARCHWELL_HOSTILE_DIR}/killed-test-ends-its-services
        $<TARGET_FILE:larchwell_secret_memory_test>)
set_tests_properties(killed_test_ends_its_services PROPERTIES
    LABELS hostile TIMEOUT 120 SKIP_RETURN_CODE 77)
