#pragma once

#include <QApplication>

#include <gtest/gtest.h>

namespace varkona::test {

// One QApplication for a whole GUI test program (run with QT_QPA_PLATFORM=offscreen).
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "varkona-test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) {
            app_ = new QApplication(argc, argv);
        }
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

}  // namespace varkona::test

// Put once in each GUI test program.
#define VARKONA_QT_TEST_APPLICATION()                              \
    [[maybe_unused]] static ::testing::Environment* const qtEnv_ = \
        ::testing::AddGlobalTestEnvironment(new ::varkona::test::QtApplicationEnvironment)
