// The unit tests see the program's string table, as the running program does from the moment its
// application object exists.

#include "res/Resource.h"

#include "platform/Resources.h"

#include <gtest/gtest.h>

namespace {

class ResourcesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { AfxSetResources(&TolvaneResources()); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ResourcesEnvironment);

}  // namespace
