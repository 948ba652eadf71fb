// The fade settings of image loading.
#include "QZUIFramework/images/ImageService.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenUIImages(LuaState& state) {
  /*# QZ.Framework.ImageService
      The fade-in of images loaded by path (WndManipulator.Image_SetImage), static.
      QZ.Framework.ImageService.fadeTime (read/write) -> number
      Seconds an image takes to fade from transparent to its authored alpha (default 0.5). 0
      shows at once; a negative value, NaN or an infinity logs "参数错误" and keeps the old value.
      QZ.Framework.ImageService.alwaysFade (read/write) -> boolean
      Whether images whose sprite was already loaded (ready in the frame of the request) fade too
      (default true); false shows those at once. */
  using QZ::Framework::ImageService;
  state.Class<ImageService>("QZ.Framework.ImageService")
      .StaticProperty<&ImageService::fadeTime, &ImageService::set_fadeTime>("fadeTime")
      .StaticProperty<&ImageService::alwaysFade, &ImageService::set_alwaysFade>("alwaysFade")
      .Seal();
}

}  // namespace qz::lua
