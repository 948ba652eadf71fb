/*
 * Exercises content loading end to end: a zip container is written to a temporary folder, opened
 * as a bundle, and its text, image, sound, template and binary entries are loaded by name.
 * Templates are then instantiated, which shows how authored fields and references reach live
 * components. Other tests cover asynchronous loads, which finish at a frame, and what survives
 * when a bundle is closed. The rest feed in bad templates, damaged containers and scene files, and
 * match the reported error text. The fixture rebuilds the container for each test, so tests may
 * open, close or copy it freely.
 */
#include "engine/assets/AssetBundle.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stb_image_write.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Template.h"
#include "engine/assets/ZipWriter.h"
#include "engine/core/Worker.h"
#include "fixtures/EngineFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A component with authored fields of every kind the template reader handles.
class Holder : public Behaviour {
 public:
  // These names are also the JSON keys, so a rename here has to be made in RegisterHolder and in
  // the templates below too.
  float m_Speed = 0;
  std::string m_Label;
  Color m_Tint;
  std::vector<int> m_Counts;
  Ref<GameObject> m_Target;
  Ref<Holder> m_Peer;
  Ref<Sprite> m_Icon;
  // Records what m_Speed held when Awake ran. It stays -1 until then, so a test can tell "not
  // awake yet" from "awake with the default 0".
  float speedAtAwake = -1;
  void Awake() override { speedAtAwake = m_Speed; }
};

void RegisterHolder() {
  ComponentRegistry::Register<Holder>("Holder")
      .Field("m_Speed", &Holder::m_Speed)
      .Field("m_Label", &Holder::m_Label)
      .Field("m_Tint", &Holder::m_Tint)
      .Field("m_Counts", &Holder::m_Counts)
      .Field("m_Target", &Holder::m_Target)
      .Field("m_Peer", &Holder::m_Peer)
      .Field("m_Icon", &Holder::m_Icon);
}

// Red holds the pixel's index and is stored in one byte, so values stay distinct only up to 256
// pixels. In the 4 x 2 image used here the top row is 0 to 3 and the bottom row 4 to 7.
std::vector<uint8_t> MakePng(int w, int h) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    pixels[static_cast<std::size_t>(i * 4)] =
        static_cast<uint8_t>(i);  // red encodes the index (top-left first)
    // Opaque alpha, while green and blue keep the zero they were created with.
    pixels[static_cast<std::size_t>(i * 4 + 3)] = 255;
  }
  std::vector<uint8_t> out;
  // The encoder hands its output to a plain function pointer, so the lambda cannot capture and
  // receives the vector through ctx. It appends, because the output may arrive in several pieces.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, w, h, 4, pixels.data(), w * 4);
  return out;
}

// Makes a constant-level 16-bit WAV by writing a real file and reading it back. The scratch file's
// folder must exist already, and the file stays there until the fixture removes the folder.
std::vector<uint8_t> MakeWav(const fs::path& scratch, int frames, int channels, int rate) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(scratch.c_str(), SFM_WRITE, &info);
  std::vector<float> samples(static_cast<std::size_t>(frames * channels), 0.25f);
  sf_writef_float(f, samples.data(), frames);
  // Closing completes the header and flushes the data, so it has to happen before the file is read
  // back.
  sf_close(f);
  std::ifstream in(scratch, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Ids 1 and 3 are the objects Bag and Slot, and 2 and 4 are their Holder components. The
// references run both ways between parent and child, so they can only be resolved once the whole
// tree exists. Slot's m_Speed is text on purpose, to show that one badly shaped field is reported
// without losing the object.
constexpr const char* kBagTemplate = R"({
  "qzTemplate": 1,
  "objects": [{
    "name": "Bag", "id": 1,
    "components": [
      {"type": "Transform", "localPosition": [1, 2, 3]},
      {"type": "Holder", "id": 2, "m_Speed": 2.5, "m_Label": "bag", "m_Tint": [1, 0, 0, 1], "m_Counts": [1, 2, 3],
       "m_Target": {"ref": 3}, "m_Peer": {"ref": 4},
       "m_Icon": {"bundle": "ui.common", "asset": "Icon.png", "type": "Sprite"}}
    ],
    "children": [
      {"name": "Slot", "id": 3, "active": false,
       "components": [{"type": "Holder", "id": 4, "m_Target": {"ref": 1}, "m_Speed": "fast"}]}
    ]
  }]
})";

class AssetBundleTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterHolder();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("qz-assets-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left behind. The folder is needed
    // again before MakeWav writes its scratch file into it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ZipWriter w;
    w.Add("Readme.txt", std::string_view("hello {braces}"));
    w.Add("icons/Icon.png", MakePng(4, 2));
    w.Add("Click.wav", MakeWav(dir_ / "click.wav", 480, 2, 48000));
    // The template's icon reference names the bundle "ui.common", which is the lower-case stem of
    // the file name written below.
    w.Add("Bag.prefab", std::string_view(kBagTemplate));
    w.Add("data.bin", std::string_view("\x01\x02", 2));
    std::string error;
    ASSERT_TRUE(w.Write((dir_ / "UI.Common.ab").string(), error)) << error;
  }
  void TearDown() override {
    // The engine side is torn down first, while the bundle's files still exist.
    EngineTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string BundlePath() const { return (dir_ / "UI.Common.ab").string(); }
  AssetBundle* Open() { return AssetBundle::LoadFromFile(BundlePath()); }
  fs::path dir_;
};
}  // namespace

TEST_F(AssetBundleTest, LoadsEveryKindByNameWithOrWithoutExtensionAnyCase) {
  AssetBundle* b = Open();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "ui.common");
  auto* text = b->LoadAsset<TextAsset>("readme");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "hello {braces}");
  EXPECT_EQ(b->LoadAsset("README.TXT"), text);  // same asset again

  // An entry can be asked for with its folder, as here, or by its bare file name, as with the
  // sprite below. Both requests reach icons/Icon.png, and the sprite uses the very texture that
  // was loaded first.
  auto* tex = b->LoadAsset<Texture2D>("icons/Icon");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 4);
  EXPECT_EQ(tex->height(), 2);
  // Rows count up from the bottom in GetPixel but down from the top in the PNG, so y = 1 is the
  // first row of this two-row image and y = 0 begins with index 4.
  EXPECT_NEAR(tex->GetPixel(0, 1).r, 0 / 255.0f, 1e-6);  // top-left pixel is index 0
  EXPECT_NEAR(tex->GetPixel(0, 0).r, 4 / 255.0f, 1e-6);
  auto* sprite = b->LoadAsset<Sprite>("icon.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->texture().get(), tex);

  auto* clip = b->LoadAsset<AudioClip>("Click");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 48000);
  // 480 frames at 48000 per second last 0.01 s.
  EXPECT_FLOAT_EQ(clip->length(), 0.01f);
  std::vector<float> samples(20);
  ASSERT_TRUE(clip->GetData(samples, 100));
  // Every sample was written as 0.25, so any index would do; the tolerance leaves room for 16-bit
  // storage.
  EXPECT_NEAR(samples[3], 0.25f, 1e-3);

  EXPECT_NE(b->LoadAsset<BinaryAsset>("data.bin"), nullptr);
  EXPECT_EQ(b->LoadAsset("missing"), nullptr);
  ExpectLogged(LogType::Error, "has no asset 'missing'");
  EXPECT_EQ(b->LoadAsset<Texture2D>("Readme"), nullptr);  // not an image: error, no crash
  ExpectLogged(LogType::Error, "cannot load 'Readme.txt' as Texture2D");
  EXPECT_TRUE(log_.Contains("cannot load 'Readme.txt' as Texture2D"));
}

TEST_F(AssetBundleTest, SecondOpenOfAnOpenContainerFails) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open(), nullptr);
  ExpectLogged(LogType::Error, "already loaded");
  EXPECT_TRUE(log_.Contains("already loaded"));
  // The refused second open leaves the first bundle as the only one listed.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

TEST_F(AssetBundleTest, AsyncOpenAndLoadCompleteOnTheMainThreadAtAFrame) {
  // Simulated frames wait for the worker, so each completes at the start of the next frame.
  auto open = AssetBundle::LoadFromFileAsync(BundlePath());
  EXPECT_FALSE(open->isDone());
  Step();
  ASSERT_TRUE(open->isDone());
  ASSERT_NE(open->assetBundle(), nullptr);
  auto load = open->assetBundle()->LoadAssetAsync("Icon", AssetType::Sprite);
  EXPECT_FALSE(load->isDone());  // never within the call
  Step();
  ASSERT_TRUE(load->isDone());
  ASSERT_NE(load->asset(), nullptr);
  EXPECT_EQ(load->asset()->type(), AssetType::Sprite);
}

TEST_F(AssetBundleTest, AHeldWorkerKeepsALoadInFlightAcrossFramesUntilReleased) {
  AssetBundle* b = Open();
  // While the worker is held, frames go on without waiting for it, so ten of them pass and the
  // load is still open. After the release a single frame is enough to finish it.
  Worker::instance().Hold();
  auto load = b->LoadAssetAsync("Readme");
  Step(10);
  EXPECT_FALSE(load->isDone());
  Worker::instance().Release();
  Step();
  ASSERT_TRUE(load->isDone());
  EXPECT_NE(load->asset(), nullptr);
}

TEST_F(AssetBundleTest, ClosingWithDestroyNullsEverythingItMadeButNotInstances) {
  AssetBundle* b = Open();
  Ref<Asset> text = b->LoadAsset("Readme");
  Ref<Texture2D> tex = b->LoadAsset<Texture2D>("Icon");
  auto pixels = tex->image();  // a drawing still using the pixels
  Ref<Template> bag = b->LoadAsset<Template>("Bag");
  Ref<GameObject> instance = Instantiate(bag.get());
  // Left unfinished on purpose, so that the bundle is closed with a load still in flight.
  auto pending = b->LoadAssetAsync("Click");
  b->Unload(true);
  EXPECT_FALSE(text);
  EXPECT_FALSE(tex);
  EXPECT_FALSE(bag);
  EXPECT_TRUE(instance);
  // Checked before any further frame: closing completes the pending load at once, with a null
  // asset.
  EXPECT_TRUE(pending->isDone());  // finished with nothing, never left waiting
  EXPECT_EQ(pending->asset(), nullptr);
  EXPECT_EQ(pixels->width, 4);  // the shared data outlives the asset
  // Frames go on after the close, and the abandoned load must not bring the bundle back.
  Step(3);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_NE(Open(), nullptr);  // and it can be opened again
}

TEST_F(AssetBundleTest, ClosingWithoutDestroyKeepsLoadedAssets) {
  AssetBundle* b = Open();
  Ref<TextAsset> text = b->LoadAsset<TextAsset>("Readme");
  // The bundle is gone after this call, but its text asset lives on and has to be unloaded by
  // itself, which then clears the reference.
  b->Unload(false);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "hello {braces}");
  Resources::UnloadAsset(text.get());
  EXPECT_FALSE(text);
}

TEST_F(AssetBundleTest, TemplateInstancesCarryFieldsAndReferences) {
  AssetBundle* b = Open();
  auto* bag = b->LoadAsset<Template>("bag.prefab");
  ASSERT_NE(bag, nullptr);
  // Two instances from one template, so that the last check can show that references are resolved
  // for each copy and not shared.
  GameObject* a = Instantiate(bag);
  GameObject* c = Instantiate(bag);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, c);
  auto* h = a->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->speedAtAwake, 2.5f);  // fields are in place before Awake
  EXPECT_EQ(h->m_Label, "bag");
  EXPECT_EQ(h->m_Tint, (Color{1, 0, 0, 1}));
  EXPECT_EQ(h->m_Counts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a->transform()->localPosition(), Vector3(1, 2, 3));
  GameObject* slot = a->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(h->m_Target.get(), slot);
  EXPECT_FALSE(slot->activeSelf());
  EXPECT_EQ(h->m_Peer.get(), slot->GetComponent<Holder>());
  EXPECT_EQ(slot->GetComponent<Holder>()->m_Target.get(), a);  // a reference back to the root
  EXPECT_EQ(slot->GetComponent<Holder>()->speedAtAwake, -1);   // inactive: not awake yet
  ASSERT_TRUE(h->m_Icon);
  EXPECT_EQ(h->m_Icon->texture()->width(), 4);
  // Slot's "fast" is not a number, so the field is reported by component and object name while the
  // rest of Slot is still built.
  EXPECT_TRUE(log_.Contains("m_Speed of Holder on 'Slot' has the wrong shape"));
  EXPECT_NE(c->GetComponent<Holder>()->m_Target.get(), slot);  // each copy points into itself
}

TEST_F(AssetBundleTest, InstantiateOfALiveObjectCopiesItsTree) {
  GameObject* bag = Instantiate(Open()->LoadAsset<Template>("Bag"));
  // An object outside the copied tree, to contrast with references that point inside it.
  Ref<GameObject> outside(GameObject::Create("outside"));
  // Changed after instantiation, so the copy can only show "changed" if it is made from the live
  // object and not from the template.
  bag->GetComponent<Holder>()->m_Label = "changed";
  bag->transform()->GetChild(0)->GetComponent<Holder>()->m_Target = outside;
  GameObject* copy = Instantiate(bag);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Bag(Clone)");
  auto* h = copy->GetComponent<Holder>();
  EXPECT_EQ(h->m_Label, "changed");
  GameObject* copySlot = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(h->m_Target.get(), copySlot);  // inside the tree: the copy's own object
  EXPECT_EQ(copySlot->GetComponent<Holder>()->m_Target, outside);  // outside: the same object
  EXPECT_EQ(h->m_Icon, bag->GetComponent<Holder>()->m_Icon);
}

TEST_F(AssetBundleTest, BadTemplatesFailWithAClearError) {
  struct Case {
    std::string text;
    const char* error;
  };
  std::string deep = R"({"objects":[)";
  for (int i = 0; i < 300; ++i) deep += R"({"children":[)";
  deep += std::string(300, ']') + "}";
  for (int i = 0; i < 299; ++i) deep += "]}";
  // The second text is valid JSON of the wrong shape, so it must get a different message from the
  // first. The last one is an array too, yet it must report its nesting, which means that the
  // depth limit applies before the check for "objects".
  const Case cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "an \"objects\" array"},
      {R"({"objects":[{"components":[{"type":"NoSuchType"}]}]})",
       "unknown component type 'NoSuchType'"},
      {R"({"objects":[{"name":5}]})", "\"name\" must be text"},
      {R"({"objects":[{"id":1},{"id":1}]})", "id 1 is used twice"},
      {R"({"objects":[{"components":[{"type":"Holder"},{"type":"Transform"}]}]})",
       "transform must be the first"},
      {std::string(2000, '[') + std::string(2000, ']'), "nesting deeper"},
  };
  for (const Case& c : cases) {
    std::string error;
    // Failure is a null result plus a reason, and only a fragment of the reason is compared, so
    // the wording around it may change.
    EXPECT_EQ(ParseTemplate(c.text, error), nullptr) << c.text.substr(0, 60);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST_F(AssetBundleTest, DamagedAndUnsafeContainersAreRefused) {
  // A damaged entry: flip a byte in the middle of the stored data.
  std::string bytes;
  {
    std::ifstream in(BundlePath(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Finds the first entry's local header. Its fixed part takes 30 bytes and the name "Readme.txt"
  // 10 more, so offset 40 lies just past both and the name stays readable for the error message.
  const auto pos = bytes.find("PK\x03\x04");
  bytes[pos + 40] ^= 0x5A;
  const std::string damaged = (dir_ / "damaged.ab").string();
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // opened below.
  std::ofstream(damaged, std::ios::binary) << bytes;
  if (AssetBundle* b = AssetBundle::LoadFromFile(damaged)) {
    EXPECT_EQ(b->LoadAsset("Readme"), nullptr);
    ExpectLogged(LogType::Error, "entry 'Readme.txt' is damaged");
    b->Unload(true);
  }

  // An entry named "../evil" written with libzip directly (our writer refuses it).
  const std::string unsafe = (dir_ / "unsafe.ab").string();
  int code = 0;
  zip_t* z = zip_open(unsafe.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  // With a last argument of 0, zip_source_buffer neither copies nor frees the buffer. The data has
  // to stay valid until zip_close writes it out.
  static const char kData[] = "x";
  zip_file_add(z, "../evil.txt", zip_source_buffer(z, kData, 1, 0), 0);
  zip_close(z);
  EXPECT_EQ(AssetBundle::LoadFromFile(unsafe), nullptr);
  ExpectLogged(LogType::Error, "unsafe entry name '../evil.txt'");
  EXPECT_TRUE(log_.Contains("unsafe entry name '../evil.txt'"));
  EXPECT_EQ(AssetBundle::LoadFromFile((dir_ / "none.ab").string()), nullptr);
  ExpectLogged(LogType::Error, "none.ab': No such file");
}

TEST_F(AssetBundleTest, SceneFileBuildsItsRoots) {
  const fs::path scene = dir_ / "FirstScene.scene";
  std::ofstream(scene)
      << R"({"objects":[{"name":"UICamera"},{"name":"Game","components":[{"type":"Holder","m_Speed":1}]}]})";
  std::string error;
  // Both objects in the file are roots, and Awake has already run on Game with its authored speed
  // when the call returns.
  ASSERT_TRUE(LoadSceneFile(scene.string(), error)) << error;
  EXPECT_NE(GameObject::Find("UICamera"), nullptr);
  ASSERT_NE(GameObject::Find("Game"), nullptr);
  EXPECT_EQ(GameObject::Find("Game")->GetComponent<Holder>()->speedAtAwake, 1.0f);
  EXPECT_FALSE(LoadSceneFile((dir_ / "missing.scene").string(), error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}
