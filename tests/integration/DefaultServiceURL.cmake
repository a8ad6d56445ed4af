# The build-time check of the default service URL must fail, not just print.
add_test(NAME default_service_url_refuses_http
    COMMAND larchwell_check_default_url http://quota.example.org)
add_test(NAME default_service_url_refuses_untidy_form
    COMMAND larchwell_check_default_url https://quota.example.org/quota/)
set_tests_properties(default_service_url_refuses_http default_service_url_refuses_untidy_form
    PROPERTIES WILL_FAIL TRUE LABELS "integration")
