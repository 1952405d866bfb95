// The vision components through `wirebench run` against python3-opencv on images drawn by the
// check (tests/tools/check_vision.py), all in one batch; and the plug-in's independence from
// OpenCV: the bundle's library names no OpenCV library, its companion does.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"
#include "tests/support/TemplateFolder.h"

namespace {

TEST(VisionRun, ComponentsMatchOpenCvInPython) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_vision.py"),
            "ok blur\nok edges\nok colour\nok motion\nok tracker\nok feature\nok delay\nok save\nok capture\n"
            "ok missing\n");
}

TEST(VisionRun, OnlyTheCompanionNeedsOpenCv) {
  const std::string templates = std::string(WB_BINARY_DIR) + "/" WB_OWN_TEMPLATE_FOLDER "/";
  const auto plugin = wb::test::RunShell("readelf -d " + templates + "wbplugin.so " + std::string(WB_BINARY_DIR) +
                                         "/bin/wirebench | grep NEEDED");
  EXPECT_EQ(plugin.status, 0);
  EXPECT_EQ(plugin.out.find("opencv"), std::string::npos) << plugin.out;
  const auto companion = wb::test::RunShell("readelf -d " + templates + "libwbvision.so | grep NEEDED");
  EXPECT_NE(companion.out.find("libopencv_imgproc.so.406"), std::string::npos) << companion.out;
}

}  // namespace
