/*
 * Checks how JSON text in a bundle becomes typed values, ordered documents or plain text through
 * JsonManager. The fixture writes a bundle named cfg and a manifest that maps the path prefix Data
 * to it. Tests go mostly through Read, which starts a load, runs it to its end and hands back the
 * ended task, while a counter shows whether the callback ran.
 */
#include "QZFramework/resources/JsonManager.h"

#include <gtest/gtest.h>

#include <map>

#include "QZFramework/resources/PreloaderData.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::TextBytes;

namespace {

struct Resolution {
  int width = 0;
  int height = 0;
  std::string name = "unnamed";
};
// Missing keys keep their defaults, a wrong type throws (what the library's WITH_DEFAULT macro
// does; written out because only reading is tested and an unused to_json fails the build).
void from_json(const nlohmann::json& j, Resolution& r) {
  // The current value is the fallback, so an absent key changes nothing: resolution.json has no
  // height, and height stays 0.
  r.width = j.value("width", r.width);
  r.height = j.value("height", r.height);
  r.name = j.value("name", r.name);
}

class JsonManagerTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // The two bad files fail at different stages: broken.json stops after a comma and cannot be
    // parsed, while shape.json parses but holds a string where an int is read. The extra dpi key
    // is ignored.
    WriteBundle("cfg",
                {{"resolution.json", TextBytes(R"({"width": 1080, "name": "phone", "dpi": 420})")},
                 {"empty.txt", TextBytes("")},
                 {"broken.json", TextBytes(R"({"width": 1080,)")},
                 {"shape.json", TextBytes(R"({"width": "wide"})")},
                 {"order.json", TextBytes(R"({"zeta": 1, "alpha": 2})")},
                 {"preload.json",
                  TextBytes(R"({"prePreLoad": [{"name": "UI/Bag", "extension": ".prefab"}]})")}});
    ApplyManifest(R"({"assetBundleDictionary": {"Data": {"name": "cfg"}}})");
  }
  template <class T>
  engine::Task<T> Read(std::string path, int* calls = nullptr) {
    auto task = JsonManager::LoadData<T>(std::move(path), [calls](const T&) {
      if (calls) ++*calls;
    });
    // True for a failed load as well, so callers must still look at the task's own state.
    EXPECT_TRUE(Finish(task));
    return task;
  }
};

}  // namespace

TEST_F(JsonManagerTest, RecordsReadByMemberNameWithDefaultsForMissingMembers) {
  int calls = 0;
  const auto task = Read<Resolution>("Data/resolution", &calls);
  const Resolution& r = task.Result();
  EXPECT_EQ(r.width, 1080);
  EXPECT_EQ(r.height, 0);  // missing: the default
  EXPECT_EQ(r.name, "phone");
  EXPECT_EQ(calls, 1);

  const auto groups = Read<std::map<std::string, std::vector<PreloaderData>>>("Data/preload.json");
  EXPECT_EQ(groups.Result().at("prePreLoad"), (std::vector<PreloaderData>{{"UI/Bag", ".prefab"}}));

  // Order-sensitive readers take the ordered document.
  const auto ordered = Read<nlohmann::ordered_json>("Data/order");
  // Plain nlohmann::json sorts its keys and would give alpha first.
  EXPECT_EQ(ordered.Result().begin().key(), "zeta");

  auto text = JsonManager::Load("Data/resolution");
  ASSERT_TRUE(Finish(text));
  EXPECT_EQ(text.Result().substr(0, 14), R"({"width": 1080)");
}

TEST_F(JsonManagerTest, EmptyOrMissingTextGivesTheEmptyValueWithoutCallback) {
  // Only two of the three paths log: the missing asset twice, from bundle and resource, and the
  // unmapped prefix once. Empty text is no error.
  ExpectLogged(engine::LogType::Error, "AssetBundle 'cfg' has no asset 'nothing'");
  ExpectLogged(engine::LogType::Error, "载入资源(Data/nothing)失败");
  ExpectLogged(engine::LogType::Error, "(Elsewhere/x)拆分失败");
  for (const char* path : {"Data/empty", "Data/nothing", "Elsewhere/x"}) {
    int calls = 0;
    const auto task = Read<Resolution>(path, &calls);
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << path;
    EXPECT_EQ(task.Result().width, 0) << path;
    EXPECT_EQ(task.Result().name, "unnamed") << path;
    EXPECT_EQ(calls, 0) << path;
  }
}

TEST_F(JsonManagerTest, ReadingErrorFailsTheTaskWithTheReadersMessage) {
  struct Case {
    const char* path;
    const char* text;
  };
  for (const Case c :
       {Case{"Data/broken", R"({"width": 1080,)"}, Case{"Data/shape", R"({"width": "wide"})"}}) {
    // Taken from the library at run time, so the test does not depend on its wording.
    std::string expected;
    try {
      static_cast<void>(nlohmann::json::parse(c.text).get<Resolution>());
    } catch (const nlohmann::json::exception& error) {
      expected = error.what();
    }
    ASSERT_FALSE(expected.empty());
    int calls = 0;
    const auto task = Read<Resolution>(c.path, &calls);
    ASSERT_TRUE(task.IsFaulted()) << c.path;
    try {
      std::rethrow_exception(task.Exception());
    } catch (const nlohmann::json::exception& error) {
      EXPECT_EQ(std::string(error.what()), expected);
    }
    EXPECT_EQ(calls, 0);
  }
}
