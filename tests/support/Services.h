#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Tests that talk to a service the test scripts start (a sound server,
// rigctld): run by hand without it they are skipped; when the scripts meant
// to start the services (VARKONA_TEST_SERVICES) and this one is missing they
// fail, so a broken service never passes as skipped tests. `variable` is the
// environment variable the service's script exports, `script` that script.
#define VARKONA_REQUIRE_SERVICE(variable, script)                                         \
    do {                                                                                  \
        const char* value_ = std::getenv(variable);                                       \
        if (value_ == nullptr || *value_ == '\0') {                                       \
            if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {                        \
                FAIL() << variable " is not set: the service did not start (" script ")"; \
            }                                                                             \
            GTEST_SKIP() << variable " is not set (" script " starts the service)";       \
        }                                                                                 \
    } while (false)
