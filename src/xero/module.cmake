# The Xero backend. Its auth part (OAuth 2 exchange, tenant choice, the
# sign-in and the refresh-token store: auth*.cpp and token_store*.cpp) is a
# library of its own over the transport, so that xero_oauth2 links it
# without the rest of the backend; cv_xero links it.
file(GLOB_RECURSE cv_xero_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/xero/*.cpp)
file(GLOB cv_xero_auth_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/xero/auth*.cpp
     ${PROJECT_SOURCE_DIR}/src/xero/token_store*.cpp)
list(REMOVE_ITEM cv_xero_srcs ${cv_xero_auth_srcs})

add_library(cv_xero_auth STATIC ${cv_xero_auth_srcs})
target_compile_options(cv_xero_auth PRIVATE ${CV_WARNINGS})
target_include_directories(cv_xero_auth PUBLIC ${PROJECT_SOURCE_DIR}/src ${ODBC_INCLUDE_DIR})
target_compile_definitions(cv_xero_auth PUBLIC SIZEOF_LONG_INT=8 HAVE_LONG_LONG=1)
target_link_libraries(cv_xero_auth PUBLIC cv_net cv_support OpenSSL::Crypto LibXml2::LibXml2)

add_library(cv_xero STATIC ${cv_xero_srcs})
target_compile_options(cv_xero PRIVATE ${CV_WARNINGS})
target_include_directories(cv_xero PUBLIC ${PROJECT_SOURCE_DIR}/src ${ODBC_INCLUDE_DIR})
target_compile_definitions(cv_xero PUBLIC SIZEOF_LONG_INT=8 HAVE_LONG_LONG=1)
target_link_libraries(cv_xero PUBLIC cv_xero_auth)
