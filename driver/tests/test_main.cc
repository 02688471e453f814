// Test entry that removes the module copies made by the tests at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "fresh_plugin.h"

namespace {

class RemoveCopies : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dortalune_test::CopiesFolder(), ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new RemoveCopies);
  return RUN_ALL_TESTS();
}
