// Every process of this test program gets the config folder of its data
// folder, so that configuration writes land in files.
#include "model_fixtures.h"

#include <gtest/gtest.h>

namespace {

class ConfigFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override { vexo::test::prepareConfigFolder(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ConfigFolderEnvironment);

} // namespace
