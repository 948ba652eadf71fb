/*
 * Checks how PathManager turns resource names into paths, filling in wildcards, and that the
 * one-pass path hash agrees with separate hashing. The map, the wildcard values and the cached
 * lookups are static state shared by the tests, so the fixture installs a new map before each of
 * its tests, which also drops earlier wildcard values. The hash test uses none of that state.
 */
#include "QZFramework/resources/PathManager.h"

#include <gtest/gtest.h>

#include <string>

#include "QZFramework/resources/PathHash.h"

#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {
class PathManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A leading $ marks a path with a wildcard, whose name stands between the next two $ signs.
    // With gen set to fr, Title becomes UI/Lang/ + fr + /Title. Flag has nothing before its
    // wildcard, and Broken lacks the closing $.
    PathManager::SetResourceMap(PathManager::ResourceNameMap{
        {"Title", "$UI/Lang/$gen$/Title"},
        {"Flag", "$$gen$.png"},
        {"Broken", "$UI/$gen"},
        {"Plain", "UI/Common/Bag"},
        {"Empty", ""},
    });
  }
  std::vector<std::string> Errors() const { return log_.Messages(engine::LogType::Error); }
  qztest::LogCapture log_;
};
}  // namespace

TEST_F(PathManagerTest, NamesMapThroughPlainAndWildcardEntries) {
  PathManager::SetWildcardValue("gen", "fr");
  struct Case {
    std::string name;
    std::string expected;
  };
  // An entry with an empty path gives the empty path; only a name absent from the map falls back
  // to itself.
  const std::vector<Case> cases = {
      {"Title", "UI/Lang/fr/Title"}, {"Flag", "fr.png"},  // empty prefix
      {"Plain", "UI/Common/Bag"},    {"Empty", ""},      {"Unlisted/Path", "Unlisted/Path"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathManager::GetPath(c.name), c.expected) << c.name;
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PathManagerTest, UnsetWildcardReadsDefault) {
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/default/Title");
  EXPECT_EQ(PathManager::GetWildcardValue(""), "default");
  EXPECT_EQ(PathManager::GetWildcardValue("gen"), "default");
}

TEST_F(PathManagerTest, MalformedWildcardPathLogsAndMapsToItself) {
  EXPECT_EQ(PathManager::GetPath("Broken"), "$UI/$gen");
  log_.ExpectLogged(engine::LogType::Error, "path format error");
  EXPECT_EQ(Errors(), std::vector<std::string>{"path format error : \"$UI/$gen\""});
}

// The cache must not outlive the value it was computed with.
TEST_F(PathManagerTest, ChangingAWildcardRecomputesTheNextLookup) {
  PathManager::SetWildcardValue("gen", "en");
  // This lookup fills the cache; without it the lookup after the change could not turn out stale.
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/en/Title");
  PathManager::SetWildcardValue("gen", "zh");
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/zh/Title");
}

TEST_F(PathManagerTest, InvalidWildcardValueIsRefusedAndKeepsValueAndCache) {
  PathManager::SetWildcardValue("gen", "en");
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/en/Title");
  PathManager::SetWildcardValue("gen", "");
  PathManager::SetWildcardValue("", "de");
  // An empty value and an empty wildcard name are each refused, hence two messages.
  log_.ExpectLogged(engine::LogType::Error, "SetWildCardValue: invalid parameters", 2);
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "SetWildCardValue: invalid parameters(wildcard: gen, value: )",
                          "SetWildCardValue: invalid parameters(wildcard: , value: de)"}));
  EXPECT_EQ(PathManager::GetWildcardValue("gen"), "en");
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/en/Title");
}

TEST_F(PathManagerTest, NewMapDropsWildcardValues) {
  PathManager::SetWildcardValue("gen", "en");
  // Title keeps the same pattern, so a surviving en would show up as UI/Lang/en/Title.
  PathManager::SetResourceMap(PathManager::ResourceNameMap{{"Title", "$UI/Lang/$gen$/Title"}});
  EXPECT_EQ(PathManager::GetPath("Title"), "UI/Lang/default/Title");
}

TEST(PathManagerWithoutMapTest, EveryNameMapsToItselfAndNothingIsContained) {
  PathManager::SetResourceMap(std::nullopt);
  EXPECT_FALSE(PathManager::Contain("Title"));
  EXPECT_EQ(PathManager::GetPath("Title"), "Title");
  PathManager::SetResourceMap(PathManager::ResourceNameMap{{"Title", "X"}});
  EXPECT_TRUE(PathManager::Contain("Title"));
  // Contain goes by the names in the map, not by the paths they lead to.
  EXPECT_FALSE(PathManager::Contain("X"));
}

// The one-pass hash of a path and its stem must give what hashing each alone gives, for every
// length (whole words, partial words, short strings) and every cut.
TEST(PathHash, PathAndStemInOnePassEqualTheirSeparateHashes) {
  const std::string text = "UI/Common/Icons/icon_10421.png-and-some-more-bytes";
  for (std::size_t size = 0; size <= text.size(); ++size) {
    const std::string_view path(text.data(), size);
    // Both ends count: stem 0 is the empty stem and stem == size the whole path. At size 30 and
    // stem 26 the cut falls just before .png.
    for (std::size_t stem = 0; stem <= size; ++stem) {
      std::size_t pathHash = 0, stemHash = 0;
      HashPathAndStem(path, stem, pathHash, stemHash);
      ASSERT_EQ(pathHash, HashPath(path)) << size << " " << stem;
      ASSERT_EQ(stemHash, HashPath(path.substr(0, stem))) << size << " " << stem;
    }
  }
  // Bytes past the end never take part (the tail may be read as a word that ends at the end).
  EXPECT_EQ(HashPath(std::string_view("abcdefghij", 9)), HashPath("abcdefghi"));
  EXPECT_NE(HashPath("UI/Common/Bag"), HashPath("UI/Common/Bah"));
  // The explicit length keeps the zero byte, which a plain literal would lose; it must still
  // change the hash.
  EXPECT_NE(HashPath(""), HashPath(std::string_view("\0", 1)));
}
