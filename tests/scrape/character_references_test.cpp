/*
 * Checks DecodeCharacterReferences on GBK text. Named and numeric references that GBK can write
 * are replaced by their characters. Unknown names, unclosed or over-long references, bad digits
 * and characters with no GBK form are left as they were.
 */
#include "scrape/character_references.h"

#include <gtest/gtest.h>

#include "base/charset.h"
#include "base/gbk_literal.h"

namespace {

// The 0x81 lead byte takes the "&" after it as its second byte, so no reference starts there and
// the text is unchanged.
TEST(CharacterReferences, DecodedForTheScreen) {
  struct Case {
    const char* what;
    GbkText text;
    GbkText shown;
  } cases[] = {
      {"named", "A&amp;B &lt;b&gt; &quot;q&quot; it&apos;s", "A&B <b> \"q\" it's"},
      {"a non-breaking blank is a blank", "a&nbsp;&nbsp;b", "a  b"},
      {"decimal full-width blank", GbkText("&#12288;&#12288;") + "第一章"_gbk, "　　第一章"_gbk},
      {"hexadecimal, either case", "&#x3000;&#X4E2D;", "　中"_gbk},
      {"plain ASCII by number", "&#65;&#x42;", "AB"},
      {"a character GBK cannot write stays", "&#128512;", "&#128512;"},
      {"unknown names stay", "&copy;&foo;&;", "&copy;&foo;&;"},
      {"unclosed or too long stays", "&amp &#1234567890123;", "&amp &#1234567890123;"},
      {"bad digits stay", "&#12a;&#x;&#;&#0;&#xD800;", "&#12a;&#x;&#;&#0;&#xD800;"},
      {"raw GBK around references is kept", "书&amp;名"_gbk, "书&名"_gbk},
      {"an ampersand as the second byte is no reference", GbkText("\x81&amp;"),
       GbkText("\x81&amp;")},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The input is printed in UTF-8 so a failing GBK case is readable.
    EXPECT_EQ(DecodeCharacterReferences(c.text), c.shown) << GbkToUtf8(c.text);
  }
}

}  // namespace
