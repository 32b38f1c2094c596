#include <gtest/gtest.h>

#include "shell/ShellActions.h"

namespace orv {
namespace {

// The controller actions the shell calls but this build does not have yet
// (written alongside); listed in the test log, never a failure.
TEST(ShellActions, ReportsWhatIsNotWiredYet) {
    std::string names;
    for (const std::string& n : shellactions::unwired()) names += n + " ";
    RecordProperty("unwired", names);
    std::printf("unwired controller actions: %s\n", names.empty() ? "none" : names.c_str());
}

}  // namespace
}  // namespace orv
