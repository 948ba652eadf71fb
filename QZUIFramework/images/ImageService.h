#pragma once
// ImageService: the fade settings of image loading (static; exported to Lua).
// - fadeTime: seconds of framework time an image takes to fade in (default 0.5); a NaN, an
//   infinity or a negative value is refused with "参数错误" and changes nothing; 0 shows at once.
// - alwaysFade: fade also images whose sprite was ready in the frame it was asked for (default
//   true); false shows those at their authored alpha at once.
// Both go back to their defaults when an engine goes.
namespace QZ::Framework {

class ImageService {
 public:
  static float fadeTime();
  static void set_fadeTime(float value);
  static bool alwaysFade();
  static void set_alwaysFade(bool value);
};

}  // namespace QZ::Framework
