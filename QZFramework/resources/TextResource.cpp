/*
 * Builds the text copy; the use time is stamped first, so even a read before Complete refreshes
 * it.
 */
#include "QZFramework/resources/TextResource.h"

#include "QZUtility/log/Common.h"

namespace QZ::Framework {

std::string TextResource::_value() {
  _lastUseTime = Common::time();
  if (_loadStatus != LoadStatus::Complete) return {};
  const engine::TextAsset* text = _asset.get();
  return text ? std::string(text->text()) : std::string();
}

}  // namespace QZ::Framework
