// The formula window's rules: the label, the editor and the stored
// letters, and OK without lines.
#include "SetupTestSupport.h"

#include "forms/Prompts.h"
#include "setup/CatalogOps.h"
#include "setup/CatSetupRules.h"
#include "setup/EditFormulaRules.h"

using namespace qiv;
using setuptest::CatSetup;

namespace {

TEST_F(CatSetup, FormulaLabelEditorAndStoredLetters) {
  st.Setup.Header.LineLengths[0] = 8;
  st.Setup.Header.LineLengths[2] = 8;
  st.Setup.Header.LineLengths[3] = 8;
  r.Load();
  r.Names[0] = "Price";
  r.Names[1] = "";
  r.Names[2] = "Tax";
  r.Names[3] = "";
  r.SelectLine(3);
  ASSERT_TRUE(r.BeginEditFormula());
  EXPECT_EQ(st.Setup.FormulaLine, 3);

  EditFormulaRules ed;
  ed.Load(st, r);
  ASSERT_EQ(ed.Items.size(), 3u);
  EXPECT_EQ(ed.Items[0].Text, "Price");
  EXPECT_EQ(ed.Items[1].Text, "Tax");
  EXPECT_EQ(ed.Items[2].Text, "Field ");
  EXPECT_EQ(ed.Items[2].Data, 3);
  EXPECT_EQ(ed.Field1, 0);
  EXPECT_EQ(ed.Field2, 0);
  EXPECT_EQ(ed.Operators[size_t(ed.Operator)], "Plus");
  EXPECT_EQ(ed.FieldName, "Line 3");
  ed.Field2 = 1;
  ASSERT_TRUE(ed.Ok(st));
  EXPECT_EQ(r.FormulaLabel(3), "Price + Tax");

  // The editor lists a renamed line by its new name and selects the formula.
  r.Names[0] = "Cost";
  ed.Load(st, r);
  EXPECT_EQ(ed.Items[0].Text, "Cost");
  EXPECT_EQ(ed.Field1, 0);
  EXPECT_EQ(ed.Field2, 1);

  // On disk: the letters A and C around "+".
  r.Names[0] = "Price";
  ASSERT_TRUE(r.Ok());
  const std::string set = DefinitionBytes("", st.Setup.LineDefs, st.Catalog.Formulas);
  EXPECT_EQ(set.substr(size_t(46 + 3) * 16, 16), "A+C" + std::string(13, ' '));

  r.RemoveFormula();
  EXPECT_EQ(r.FormulaLabel(3), "");
}

TEST_F(CatSetup, FormulaEditorWithoutLinesRefusesOk) {
  r.Load();
  st.Setup.FormulaLine = 0;
  EditFormulaRules ed;
  ed.Load(st, r);
  EXPECT_TRUE(ed.Items.empty());
  EXPECT_FALSE(ed.Ok(st));
  EXPECT_EQ(st.Catalog.Formulas[0].Active, 0);
  // An operand no longer in use leaves its combo without a selection.
  st.Setup.Header.LineLengths[1] = 5;
  st.Catalog.Formulas[0] = {4, 1, 2, -1};
  r.Load();
  ed.Load(st, r);
  EXPECT_EQ(ed.Field1, -1);
  EXPECT_EQ(ed.Field2, 0);
  EXPECT_EQ(ed.Operator, 2);
  EXPECT_FALSE(ed.Ok(st));
}

}  // namespace
