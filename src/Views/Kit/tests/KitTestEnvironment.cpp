// Compiled into every kit test: no motion, so every change lands at once.

#include "Views/Kit/Motion.h"

#include <gtest/gtest.h>

namespace {

class KitEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { Velmora::Views::Motion::setEnabled(false); }
};

// gtest owns registered environments.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

} // namespace
