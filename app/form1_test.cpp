#include "app/form1.h"

#include <gtest/gtest.h>

#include "app/testing/fake_platform.h"

namespace app {
namespace {

using testing::TBox;
using testing::TFakePlatform;

class Form1Test : public ::testing::Test {
 protected:
  Form1Test() { form.FormCreate(); }

  TFakePlatform platform;
  TForm1 form{platform};
};

TEST_F(Form1Test, StartState) {
  EXPECT_EQ(platform.WindowSize, (TSize{1024, 576}));
  EXPECT_TRUE(platform.Centred);
  EXPECT_EQ(platform.Caption, u"no file - varnel");
  EXPECT_TRUE(form.IsViewMode());
}

}  // namespace
}  // namespace app
