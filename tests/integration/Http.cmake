# The libcurl session and the reference quota service, against each other on loopback.
larchwell_integration_test(larchwell_http_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/http/HttpFixture.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http/CurlHttpSessionTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http/QuotaServiceTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/http/QuotaClientServiceTest.cpp
    LIBS larchwell_quota_service PkgConfig::HTTPLIB
    LABELS http)
add_dependencies(larchwell_http_tests larchwell-quota-service)
