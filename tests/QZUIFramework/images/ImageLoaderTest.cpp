// Images loaded by path on packed content: only the newest request shows, a failed load shows the
// transparent sprite and forgets the path, fades run in the window manager's last step, and the
// resource users drive the engine's real images.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "QZFramework/resources/ResourceFixture.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/resources/SpriteResourceUser.h"
#include "QZFramework/resources/TextureResourceUser.h"
#include "QZUIFramework/images/ImageExtend.h"
#include "QZUIFramework/images/ImageFader.h"
#include "QZUIFramework/images/ImageHelper.h"
#include "QZUIFramework/images/ImageLoader.h"
#include "QZUIFramework/images/ImageService.h"
#include "QZUIFramework/windows/WndManager.h"
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

using namespace QZ::Framework;
using qztest::Png;

namespace {

// Below 1, so a fade that ended at full opacity instead of the image's own alpha would fail the
// checks.
constexpr float kAuthoredAlpha = 0.8f;

// The fixture packs two images and gives each test one image with a loader. A test asks loader_
// for a path, runs frames, then looks at the sprite, at who holds a_ and b_, and at the fader's
// entries. Step() alone moves the engine and the loads, while Frame() also runs the step in which
// fades move, so the choice between them decides what a test can see.
class ImageLoaderTest : public qztest::ResourceTest {
 protected:
  // The order matters: the bundle is written first, the manifest then maps "Img" to it, and only
  // then are the resources looked up. The lookup starts no load, so tests that need a ready sprite
  // call Preload() first.
  void SetUp() override {
    ResourceTest::SetUp();
    WriteBundle("img", {{"A.png", Png(4, 4)}, {"B.png", Png(8, 8)}});
    ApplyManifest(R"({"assetBundleDictionary": {"Img": {"name": "img"}}})");
    a_ = ResourceManager::GetResource<engine::Sprite>("Img/A");
    b_ = ResourceManager::GetResource<engine::Sprite>("Img/B");
    image_ = MakeImage("Icon");
    loader_ = image_->gameObject()->AddComponent<ImageLoader>();
  }
  // Fader entries do not belong to the fixture, so frames run until they are gone, ten at most,
  // and a stuck entry cannot hang the teardown.
  void TearDown() override {
    // Loads still running end before the engine goes.
    for (int i = 0; i < 10 && ImageFader::count() > 0; ++i) Frame();
    ResourceTest::TearDown();
  }

  static engine::Image* MakeImage(const std::string& name) {
    auto* image = engine::RectTransform::CreateUIObject(name)->AddComponent<engine::Image>();
    image->set_color({1, 1, 1, kAuthoredAlpha});
    return image;
  }
  // One frame as the frame driver runs it: the window manager's last step at its end.
  void Frame(float dt = 1.0f / 60.0f) {
    Step(1, dt);
    WndManager::LastLateUpdate();
  }
  // The condition is tested before each frame, so one that already holds runs no frame. It is
  // asked once more for the result, so it must stay true and bear repeated calls.
  bool FrameUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int frame = 0; frame < maxFrames && !done(); ++frame) Frame();
    return done();
  }
  // A sprite loaded here is ready when SetImage asks for it, which makes the request complete in
  // the same call. A failed ASSERT leaves only this helper, not the test.
  void Preload(const std::shared_ptr<SpriteResource>& sprite) {
    auto load = sprite->PreLoadAsync(LoadPriority::High);
    ASSERT_TRUE(Finish(load));
  }
  // The action keeps a reference to the caller's counter, so the counter must outlive the load.
  static ImageLoader::Action Count(int& calls) {
    return ImageLoader::Action([&calls] { ++calls; });
  }
  bool Holds(const std::shared_ptr<SpriteResource>& sprite, const ImageLoader* loader) const {
    return sprite->isReferencedBy(ResourceReferencer::Of(loader));
  }

  // Keeping these pointers does not count as a reference to the resource: tests expect
  // referencerCount() to be 0 while a_ is still held here.
  std::shared_ptr<SpriteResource> a_, b_;
  engine::Image* image_ = nullptr;
  ImageLoader* loader_ = nullptr;
};

}  // namespace

TEST_F(ImageLoaderTest, TransparentSpriteIsATwoByTwoClearTextureWithACentrePivot) {
  engine::Sprite* sprite = ImageHelper::transparentSprite();
  ASSERT_NE(sprite, nullptr);
  // Other tests recognise the placeholder by its pointer, which works only if each call returns
  // the same sprite.
  EXPECT_EQ(ImageHelper::transparentSprite(), sprite);
  EXPECT_EQ(sprite->texture().get(), ImageHelper::transparentTexture());
  EXPECT_EQ(sprite->rect().width, 2);
  EXPECT_EQ(sprite->rect().height, 2);
  EXPECT_EQ(sprite->pivot().x, 0.5f);
  EXPECT_EQ(sprite->pivot().y, 0.5f);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(ImageHelper::transparentTexture()->GetPixel(x, y), engine::Color::clear());
}

// The second request neither starts another load nor adds a referencer. Its action runs inside
// SetImage, before any sprite has arrived, while the first action waits for the load.
TEST_F(ImageLoaderTest, TheSamePathTwiceWhileLoadingLoadsOnceAndRunsTheSecondActionAtOnce) {
  int first = 0, second = 0;
  loader_->SetImage("Img/A", Count(first));
  loader_->SetImage("Img/A", Count(second));
  EXPECT_EQ(second, 1) << "the second request of a loading path completes at once";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(a_->referencerCount(), 1);
  // StepUntil leaves out the window manager's last step, so the fade entry made by the arriving
  // load is still there to be counted.
  ASSERT_TRUE(StepUntil([&] { return first == 1; }));
  // One load arrived: one sprite switch, one fade.
  EXPECT_EQ(image_->sprite(), a_->value());
  EXPECT_EQ(ImageFader::count(), 1);
  Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(ImageLoaderTest, PathAThenBBeforeAArrivesNeverShowsA) {
  int aCalls = 0, bCalls = 0;
  loader_->SetImage("Img/A", Count(aCalls));
  loader_->SetImage("Img/B", Count(bCalls));
  // Waiting for both loads covers either order of arrival: a late A must not replace B, and an
  // early A must not show in between.
  ASSERT_TRUE(FrameUntil([&] {
    // Until A arrives its value is null, and the image's sprite may be null too, so comparing them
    // earlier could fail for no reason.
    if (a_->value()) {
      EXPECT_NE(image_->sprite(), a_->value());
    }
    return bCalls == 1 && a_->loadStatus() == LoadStatus::Complete;
  }));
  Frame();
  EXPECT_EQ(aCalls, 0);
  EXPECT_EQ(image_->sprite(), b_->value());
  EXPECT_FALSE(Holds(a_, loader_));
  EXPECT_TRUE(Holds(b_, loader_));
}

TEST_F(ImageLoaderTest, AFadeRunsOnlyWhenTheLoadTookAFrameOrAlwaysFadeIsSet) {
  struct Case {
    const char* name;
    bool alwaysFade;
    bool preloaded;
    bool fades;
  };
  // The rows with a ready sprite use a_ and the slow one uses b_. A second slow row could find b_
  // already loaded and would then test the wrong case.
  const Case cases[] = {
      {"ready in the same frame, alwaysFade false", false, true, false},
      {"ready in the same frame, alwaysFade true", true, true, true},
      {"loaded over frames, alwaysFade false", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Image* image = MakeImage(c.name);
    auto* loader = image->gameObject()->AddComponent<ImageLoader>();
    ImageService::set_alwaysFade(c.alwaysFade);
    const auto& sprite = c.preloaded ? a_ : b_;
    if (c.preloaded) Preload(sprite);
    int calls = 0;
    loader->SetImage(sprite->path(), Count(calls));
    if (c.preloaded) {
      EXPECT_EQ(calls, 1) << "a loaded sprite shows in the same frame";
    }
    ASSERT_TRUE(FrameUntil([&] { return calls == 1; }));
    EXPECT_EQ(image->sprite(), sprite->value());
    Frame();
    if (c.fades) {
      // One frame into the fade the alpha must be under 0.8; after a whole fade time and another
      // frame it must be back at the authored value.
      EXPECT_LT(image->color().a, kAuthoredAlpha);
      StepSeconds(ImageService::fadeTime());
      Frame();
    }
    EXPECT_FLOAT_EQ(image->color().a, kAuthoredAlpha);
    Frame();  // a finished entry goes at the next merge
    EXPECT_EQ(ImageFader::count(), 0);
    engine::Destroy(image->gameObject());
  }
}

TEST_F(ImageLoaderTest, AFailedLoadShowsTheTransparentSpriteForgetsThePathAndStillCallsTheAction) {
  // Exactly two, one for each attempt below: the second attempt must really load again. The
  // messages of the lower layers may repeat, so they are only required to appear.
  ExpectLogged(engine::LogType::Error, "ImageLoader: 载入图片失败", 2);
  ExpectLogged(engine::LogType::Error, "载入资源(Img/Missing)失败", kAtLeastOnce);
  ExpectLogged(engine::LogType::Error, "has no asset 'Missing'", kAtLeastOnce);
  const auto missing = ResourceManager::GetResource<engine::Sprite>("Img/Missing");
  // With the automatic placeholder off, the transparent sprite seen below can only come from the
  // failed load.
  image_->m_AutoUseTransparentSprite = false;
  loader_->SetImage("Img/A", {});
  ASSERT_TRUE(StepUntil([&] { return image_->sprite() == a_->value() && a_->value(); }));
  // The second round asks for the same path again. If the loader still remembered it, the request
  // would count as a repeat and complete without loading.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    int calls = 0;
    loader_->SetImage("Img/Missing", Count(calls));
    ASSERT_TRUE(FrameUntil([&] { return calls == 1; }));
    EXPECT_EQ(image_->sprite(), ImageHelper::transparentSprite()) << "not an empty rectangle";
    EXPECT_EQ(loader_->imageName(), "") << "the failed path is forgotten";
    EXPECT_EQ(loader_->spriteResource(), nullptr);
    EXPECT_EQ(missing->referencerCount(), 0) << "the failed resource is let go";
    EXPECT_FALSE(Holds(a_, loader_));
  }
  // A good path still loads afterwards.
  int calls = 0;
  loader_->SetImage("Img/B", Count(calls));
  ASSERT_TRUE(FrameUntil([&] { return calls == 1; }));
  EXPECT_EQ(image_->sprite(), b_->value());
}

TEST_F(ImageLoaderTest, AnEmptyPathShowsTheTransparentSpriteAndLetsGo) {
  Preload(a_);
  loader_->SetImage("Img/A", {});
  EXPECT_TRUE(Holds(a_, loader_));
  int calls = 0;
  // No frame runs between this call and the checks, so an empty path has to be handled inside
  // SetImage itself.
  loader_->SetImage("", Count(calls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(image_->sprite(), ImageHelper::transparentSprite());
  EXPECT_FALSE(Holds(a_, loader_));
  EXPECT_EQ(loader_->imageName(), "");
}

TEST_F(ImageLoaderTest, AutoTransparentShowsTheTransparentSpriteWhileTheNewOneLoads) {
  Preload(a_);
  loader_->SetImage("Img/A", {});
  image_->m_AutoUseTransparentSprite = true;
  loader_->SetImage("Img/B", {});
  // Checked before any frame: B has not been loaded, so without the placeholder A would still be
  // on screen.
  EXPECT_EQ(image_->sprite(), ImageHelper::transparentSprite());
  ASSERT_TRUE(FrameUntil([&] { return image_->sprite() == b_->value() && b_->value(); }));
}

TEST_F(ImageLoaderTest, AlternatingRequestsLeaveExactlyOneReferencePerLoader) {
  engine::Image* other = MakeImage("Other");
  auto* otherLoader = other->gameObject()->AddComponent<ImageLoader>();
  // No frame runs inside the loop, so each request overtakes the one before. The last i is 9999,
  // which is odd, so loader_ ends on B and otherLoader on A.
  for (int i = 0; i < 10000; ++i) {
    loader_->SetImage(i % 2 ? "Img/B" : "Img/A", {});
    otherLoader->SetImage(i % 2 ? "Img/A" : "Img/B", {});
  }
  ASSERT_TRUE(FrameUntil([&] {
    return a_->loadStatus() == LoadStatus::Complete && b_->loadStatus() == LoadStatus::Complete &&
           image_->sprite() == b_->value() && other->sprite() == a_->value();
  }));
  Frame();
  EXPECT_EQ(a_->referencerCount(), 1);
  EXPECT_EQ(b_->referencerCount(), 1);
  EXPECT_TRUE(Holds(b_, loader_));
  EXPECT_TRUE(Holds(a_, otherLoader));
  engine::Destroy(other->gameObject());
  Frame();
  EXPECT_EQ(a_->referencerCount(), 0) << "a destroyed loader lets go";
}

TEST_F(ImageLoaderTest, FadesReachHalfTheAuthoredAlphaHalfwayAndIgnoreFadeNeverFades) {
  // A ready sprite fades only with alwaysFade on, which is the value the tests start with.
  Preload(a_);
  ImageService::set_fadeTime(0.5f);
  engine::Image* ignoring = MakeImage("Ignoring");
  ignoring->m_IgnoreFade = true;
  auto* ignoringLoader = ignoring->gameObject()->AddComponent<ImageLoader>();
  loader_->SetImage("Img/A", {});
  ignoringLoader->SetImage("Img/A", {});
  // Both loaders have shown their sprite, yet only one image was queued: the ignoring one never
  // enters the fader.
  EXPECT_EQ(ImageFader::count(), 1);
  // No time passes before this step, so the fade is written at its very start, alpha 0. Five
  // frames of 0.05 s then make 0.25 s of 0.5 s, giving 0.8 / 2 = 0.4, and five more reach 0.8.
  WndManager::LastLateUpdate();  // the frame of the request ends
  EXPECT_FLOAT_EQ(image_->color().a, 0);
  for (int i = 0; i < 5; ++i) Frame(0.05f);
  EXPECT_NEAR(image_->color().a, kAuthoredAlpha / 2, 1e-4f);
  EXPECT_FLOAT_EQ(ignoring->color().a, kAuthoredAlpha);
  for (int i = 0; i < 5; ++i) Frame(0.05f);
  EXPECT_FLOAT_EQ(image_->color().a, kAuthoredAlpha);
  Frame();
  Frame();  // a finished entry goes at the next merge
  EXPECT_EQ(ImageFader::count(), 0);
}

TEST_F(ImageLoaderTest, AnImageEnqueuedTwiceKeepsItsFirstEntryRestarted) {
  ImageFader::EnqueueImage(image_);
  Frame(0.1f);
  const float target = ImageFader::infos()[0].targetAlpha;
  // Taking the target from the current alpha would leave the image dimmer than authored for good,
  // so the restarted entry must keep its first target.
  ImageFader::EnqueueImage(image_);  // its alpha is part-way now
  Frame(0.1f);
  ASSERT_EQ(ImageFader::count(), 1);
  EXPECT_FLOAT_EQ(ImageFader::infos()[0].targetAlpha, target);
  EXPECT_EQ(ImageFader::capacity(), 8);
  engine::Destroy(image_->gameObject());
  Frame();
  Frame();
  EXPECT_EQ(ImageFader::count(), 0) << "a destroyed image's entry is dropped";
}

TEST_F(ImageLoaderTest, ResourceUsersDriveTheEnginesRawImageAndImage) {
  // One for each of the four calls at the end, which pass a null component or an empty path.
  ExpectLogged(engine::LogType::Error, "参数错误", 4);
  auto* raw = engine::RectTransform::CreateUIObject("Raw")->AddComponent<engine::RawImage>();
  RawImageExtend::ChangeTextureBy(raw, "Img/A");
  const auto texture = ResourceManager::GetResource<engine::Texture2D>("Img/A");
  // Both sides are null before the load arrives, so the texture must be tested first or the wait
  // would end at once.
  ASSERT_TRUE(FrameUntil([&] { return raw->texture() && raw->texture() == texture->value(); }));
  RawImageExtend::ChangeTextureBy(raw, "Img/B");
  const auto textureB = ResourceManager::GetResource<engine::Texture2D>("Img/B");
  ASSERT_TRUE(FrameUntil([&] { return raw->texture() && raw->texture() == textureB->value(); }));
  EXPECT_EQ(texture->referencerCount(), 0);

  std::vector<engine::Sprite*> completed;
  ImageExtend::ChangeSpriteBy(image_, "Img/B", [&](engine::Sprite* s) { completed.push_back(s); });
  ASSERT_TRUE(FrameUntil([&] { return !completed.empty(); }));
  EXPECT_EQ(image_->sprite(), b_->value());
  EXPECT_EQ(completed, std::vector<engine::Sprite*>{b_->value()});
  // The held resource again: shown and reported at once.
  ImageExtend::ChangeSpriteBy(image_, "Img/B", [&](engine::Sprite* s) { completed.push_back(s); });
  // No frame has run since the second request, so the callback must have been called inside it.
  EXPECT_EQ(completed.size(), 2u);

  ImageExtend::ChangeSpriteBy(nullptr, "Img/A", {});
  ImageExtend::ChangeSpriteBy(image_, "", {});
  RawImageExtend::ChangeTextureBy(nullptr, "Img/A");
  RawImageExtend::ChangeTextureBy(raw, "");
}

TEST_F(ImageLoaderTest, FadeTimeRefusesBadValues) {
  ExpectLogged(engine::LogType::Error, "参数错误", 2);
  ImageService::set_fadeTime(-1);
  // NaN compares false with every number, so a check for negative values alone would let it
  // through. Both refusals keep the earlier 0.5.
  ImageService::set_fadeTime(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ImageService::fadeTime(), 0.5f);
  EXPECT_TRUE(ImageService::alwaysFade());
}
