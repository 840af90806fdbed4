// The unit tests keep their undo journals in a folder of their own, never in the user's.

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

class StateFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/tolvane-state-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot create the tests' state folder");
        m_path = pattern;
        ::setenv("XDG_STATE_HOME", pattern, 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path.constData(), ignored);
    }

private:
    QByteArray m_path;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new StateFolderEnvironment);

}  // namespace
