#pragma once
// The standard output (where logMessage writes) of one action.
#include <functional>
#include <string>

#include <gtest/gtest.h>

inline std::string captureStdout(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}
