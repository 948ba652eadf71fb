#pragma once
// Constant: the framework's named constants: asset file extensions and the resource system's
// messages (composite formats, {0} and {1} are the path or names involved).
#include <string_view>

namespace QZ::Framework {

class Constant {
 public:
  // Seconds between two sweeps of the resource manager.
  static constexpr float UPDATE_INTERVAL = 10.0f;

  static constexpr std::string_view PREFAB_EXTENSION = ".prefab";
  static constexpr std::string_view FBX_EXTENSION = ".fbx";
  static constexpr std::string_view TILEMAP_EXTENSION = ".tmx";
  static constexpr std::string_view PNG_EXTENSION = ".png";
  static constexpr std::string_view JPG_EXTENSION = ".jpg";
  static constexpr std::string_view TEXT_EXTENSION = ".txt";
  static constexpr std::string_view JSON_EXTENSION = ".json";
  static constexpr std::string_view MP3_EXTENSION = ".mp3";
  static constexpr std::string_view WAV_EXTENSION = ".wav";

  static constexpr std::string_view UNKNOWN_ASSET_TYPE = "未知的资源类型({0})";
  static constexpr std::string_view CREATE_RESOURCE_FAILED = "创建资源类对象({0})失败";
  static constexpr std::string_view LOAD_ASSET_FAILED = "载入资源({0})失败";
  static constexpr std::string_view CANNOT_GET_PACKAGE = "找不到资源包({0})";
  static constexpr std::string_view ASSET_BUNDLE_LOAD_ASSET_FAILED =
      "AssetBundle({0})载入资源({1})失败";
  static constexpr std::string_view ASSET_BUNDLE_LOAD_FAILED = "AssetBundle({0})载入失败";
};

}  // namespace QZ::Framework
