// The web address label: a click opens its address, or its caption.
#include "VantrocFormsTestSupport.h"
#include "qUrlLabel.h"

using namespace vantroc;
using namespace vantrocforms;
using plat::MsgResult;

TEST_F(Forms, UrlLabelOpensItsAddressOrCaption) {
  TqUrlLabel label;
  label.setObjectName("lblURL");
  label.setText("lblURL");
  label.setURL("https://one.example/");
  EXPECT_EQ(label.text(), "https://one.example/");  // the caption was the name
  label.setURL("  ");
  label.setText(" https://two.example/ ");
  label.Click();
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].kind, "open");
  EXPECT_EQ(ui.Transcript()[0].text, "https://two.example/");
  // When nothing opens the address, the click says so.
  ui.openResult = false;
  ui.PushAnswer(MsgResult::OK);
  label.Click();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Failed to connect to https://two.example/ with your default "
                                                    "web browser.\n\nPlease try to enter the URL manually."});
}
