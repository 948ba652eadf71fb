#pragma once
// TextResource: a text asset (".txt", ".json"). `value` is the text while Complete, else empty;
// every read counts as a use (it refreshes the idle time), so texts in use are not swept.
#include <array>
#include <string>

#include "QZFramework/resources/AResourceBase.h"

namespace QZ::Framework {

class TextResource final : public AResourceBase<engine::TextAsset, std::string> {
 public:
  TextResource(ConstructKey, std::string path) : AResourceBase(std::move(path), true) {}
  std::string_view fullName() const override { return "QZ.Framework.TextResource"; }

 protected:
  static constexpr std::array<std::string_view, 2> kExtensions{".txt", ".json"};
  std::span<const std::string_view> _extensionArray() const override { return kExtensions; }
  std::string _value() override;
};

}  // namespace QZ::Framework
