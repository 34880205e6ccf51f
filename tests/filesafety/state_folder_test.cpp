/*
 * Checks where the state folder is placed for given environment settings, and that asking for it
 * creates it with owner-only access. The tests point the variables into a temporary directory
 * through TEnvironment objects, which put the earlier values back on leaving scope.
 */
#include "filesafety/state_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "document/document_test_support.h"

namespace qm::filesafety {
namespace {

// Sets an environment variable for the test's lifetime.
class TEnvironment {
public:
    TEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copied at once, because the setenv below may invalidate getenv's pointer; an old_
        // without a value means the variable was unset, so the destructor unsets it again.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~TEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Not copied, so the string must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};

class StateFolderTest : public ::testing::Test {
protected:
    document::testing::TempDirectory directory;
};

TEST_F(StateFolderTest, LivesUnderXdgStateHomeAndOnlyItsOwnerMayEnter) {
    const TEnvironment state("XDG_STATE_HOME", directory.File("state").string());
    const std::filesystem::path folder = StateFolder("recovery");
    EXPECT_EQ(folder, directory.File("state") / "quillmere" / "recovery");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    for (const std::filesystem::path& made : {folder, folder.parent_path()})
        EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
}

TEST_F(StateFolderTest, RelativeOrMissingSettingFallsBackToTheHomeFolder) {
    const TEnvironment home("HOME", directory.File("home").string());
    // A relative path first, then nullopt, which unsets the variable.
    for (const std::optional<std::string>& setting :
         {std::optional<std::string>("relative/state"), std::optional<std::string>()}) {
        const TEnvironment state("XDG_STATE_HOME", setting);
        EXPECT_EQ(StateFolder("recovery"),
                  directory.File("home") / ".local" / "state" / "quillmere" / "recovery");
    }
}

}  // namespace
}  // namespace qm::filesafety
