// For tests that stand in their own scenes at the fixed courses' paths, or need a course path
// that loads nothing: while it lives, the packaged tree ($VELMORA_ASSETS) is a temporary mirror
// of the real one without its baked course scenes (the folder "Scene"), so a scene registered
// in code at a course path names one resource, not two.
//
//   struct LoadingTest : ::testing::Test {
//       test::AssetsWithoutCourseScenes assets;   // first: outlives everything that loads
//       test::TestTree t;
//   };
#pragma once

#include <optional>
#include <string>

namespace velmora::test {

class AssetsWithoutCourseScenes {
public:
    AssetsWithoutCourseScenes();
    ~AssetsWithoutCourseScenes();
    AssetsWithoutCourseScenes(const AssetsWithoutCourseScenes &) = delete;
    AssetsWithoutCourseScenes &operator=(const AssetsWithoutCourseScenes &) = delete;

private:
    std::string _mirror;
    std::optional<std::string> _previous;  // $VELMORA_ASSETS before, when it was set
};

}  // namespace velmora::test
