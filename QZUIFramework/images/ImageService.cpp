/*
 * Holds the two fade settings per engine behind static accessors.
 */
#include "QZUIFramework/images/ImageService.h"

#include <cmath>

#include "QZUtility/log/Common.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

namespace {

struct State {
  float s_FadeTime = 0.5f;
  bool s_AlwaysFade = true;
};
State& s() { return engine::EngineOwned<State>(); }

}  // namespace

float ImageService::fadeTime() { return s().s_FadeTime; }

void ImageService::set_fadeTime(float value) {
  // The finite test is needed for NaN and positive infinity, since neither compares as less than 0
  // and both would pass the second test.
  if (!std::isfinite(value) || value < 0) {
    Common::LogError("参数错误");
    return;
  }
  s().s_FadeTime = value;
}

bool ImageService::alwaysFade() { return s().s_AlwaysFade; }
void ImageService::set_alwaysFade(bool value) { s().s_AlwaysFade = value; }

}  // namespace QZ::Framework
