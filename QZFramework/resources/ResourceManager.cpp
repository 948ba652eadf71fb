#include "QZFramework/resources/ResourceManager.h"

#include "QZFramework/resources/PathManager.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace QZ::Framework {

namespace {
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos && dot < slash) return {};
  return path.substr(dot);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct ExtensionType {
  std::string_view extension;
  engine::AssetType type;
};
constexpr std::array<ExtensionType, 9> kExtensionTypeMap{{
    {".txt", engine::AssetType::Text},
    {".json", engine::AssetType::Text},
    {".prefab", engine::AssetType::Template},
    {".fbx", engine::AssetType::Template},
    {".tmx", engine::AssetType::Template},
    {".png", engine::AssetType::Texture},
    {".jpg", engine::AssetType::Texture},
    {".mp3", engine::AssetType::AudioClip},
    {".wav", engine::AssetType::AudioClip},
}};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Packages
// ---------------------------------------------------------------------------------------------
bool ResourceManager::AddAssetBundle(std::string_view name, std::string_view path, engine::AssetBundle* assetBundle) {
  if (name.empty() || path.empty()) {
    Common::LogError("参数错误");
    return false;
  }
  if (_packageDictionary.contains(name)) {
    Common::LogError("资源包({0})已存在", name);
    return false;
  }
  _packageDictionary.Add(std::string(name), std::make_shared<ResourcePackage>(std::string(path), assetBundle));
  return true;
}

void ResourceManager::_ApplyManifest(const VersionConfigData& manifest) {
  for (const auto& [key, data] : manifest.assetBundleDictionary) {
    if (!_packageDictionary.contains(key)) _packageDictionary.Add(key, std::make_shared<ResourcePackage>(data.name));
  }
  for (const auto& [key, package] : _packageDictionary) {
    const std::vector<std::string>* names = manifest.packageDependenceDictionary.Find(package->path());
    if (!names) continue;
    APackageBase::PackageList list;
    for (const std::string& name : *names) {
      for (const auto& [otherKey, other] : _packageDictionary) {
        if (other->path() != name) continue;
        list.push_back(other.get());
        break;
      }
    }
    package->SetDependentPackageList(std::move(list));
  }
  _resourceDependenceDictionary = manifest.resourceDependenceDictionary;
}

std::shared_ptr<ResourcePackage> ResourceManager::GetPackage(std::string_view packagePath) {
  const auto* found = _packageDictionary.Find(packagePath);
  return found ? *found : nullptr;
}

std::pair<std::string_view, std::string_view> ResourceManager::SplitAssetPath(std::string_view path, bool isPrefab) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view fileName = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (isPrefab) {
    std::size_t best = 0;
    bool found = false;
    for (const auto& [key, package] : _packageDictionary) {
      if (path.starts_with(key) && (!found || key.size() > best)) {
        best = key.size();
        found = true;
      }
    }
    if (found) return {path.substr(0, best), fileName};
  } else {
    for (const auto& [key, package] : _packageDictionary) {
      if (path.size() > key.size() && path.starts_with(key) && (path[key.size()] == '/' || path[key.size()] == '\\')) {
        return {path.substr(0, key.size()), path.substr(key.size() + 1)};
      }
    }
  }
  Common::LogError("({0})拆分失败", path);
  return {{}, isPrefab ? fileName : std::string_view()};
}

std::string ResourceManager::GetFileRealPath(std::string_view assetPath) {
  return PathExtend::Combine(engine::Application::streamingAssetsPath(), PathManager::GetPath(assetPath));
}

// ---------------------------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------------------------
engine::AssetType ResourceManager::_AssetTypeOfPath(std::string_view path) {
  const std::string_view extension = ExtensionOf(path);
  for (const ExtensionType& entry : kExtensionTypeMap) {
    if (EqualsIgnoreCase(entry.extension, extension)) return entry.type;
  }
  return engine::AssetType::Any;
}

ResourceManager::ResourceMap* ResourceManager::_MapOf(engine::AssetType& type) {
  const auto map = [](MapIndex index) { return &_resourceDictionary[static_cast<std::size_t>(index)]; };
  switch (type) {
    case engine::AssetType::Text: return map(MapIndex::Text);
    case engine::AssetType::Template: return map(MapIndex::Template);
    case engine::AssetType::Texture:
    case engine::AssetType::Sprite: return map(MapIndex::Texture);
    case engine::AssetType::AudioClip: return map(MapIndex::AudioClip);
    case engine::AssetType::Any: return map(MapIndex::Default);
    case engine::AssetType::Binary: break;
  }
  type = engine::AssetType::Any;
  return &_defaultResourceDictionary;
}

std::shared_ptr<AResourceBase<>> ResourceManager::_CreateResource(engine::AssetType type, std::string key) {
  std::string_view kind;
  try {
    switch (type) {
      case engine::AssetType::Text: kind = "QZ.Framework.TextResource"; return AResourceBase<>::_New<TextResource>(std::move(key));
      case engine::AssetType::Template: kind = "QZ.Framework.PrefabResource"; return AResourceBase<>::_New<PrefabResource>(std::move(key));
      case engine::AssetType::Texture:
      case engine::AssetType::Sprite: kind = "QZ.Framework.TextureResource"; return AResourceBase<>::_New<TextureResource>(std::move(key));
      case engine::AssetType::AudioClip: kind = "QZ.Framework.AudioClipResource"; return AResourceBase<>::_New<AudioClipResource>(std::move(key));
      case engine::AssetType::Any: kind = "QZ.Framework.OtherResource"; return AResourceBase<>::_New<OtherResource>(std::move(key));
      case engine::AssetType::Binary: break;
    }
  } catch (const std::exception&) {
    Common::LogError("创建资源类对象({0})失败", kind);
    return nullptr;
  }
  Common::LogError("未知的资源类型({0})", engine::ToString(type));
  return nullptr;
}

std::shared_ptr<IResource> ResourceManager::_DoGetResource(std::string_view path, engine::AssetType type) {
  if (path.empty()) {
    engine::Debug::LogError("资源类型: " + std::string(engine::ToString(type)) + ", 路径名为空");
    return nullptr;
  }
  const engine::AssetType askedType = type;
  std::string_view key = PathManager::GetPath(path);
  ResourceMap& map = *_MapOf(type);
  if (type != engine::AssetType::Any) {
    const std::string_view extension = ExtensionOf(key);
    key.remove_suffix(extension.size());
  }
  std::shared_ptr<IResource> resource;
  if (const auto found = map.find(key); found != map.end()) {
    resource = found->second;
  } else {
    auto created = _CreateResource(type, std::string(key));
    if (!created) return nullptr;
    resource = created;
    map.emplace(std::string(key), resource);
    // Stored first: looking up its dependencies may lead back to it.
    created->_Initialize();
  }
  if (askedType == engine::AssetType::Sprite) {
    if (auto texture = std::dynamic_pointer_cast<TextureResource>(resource)) return texture->spriteResource();
  }
  return resource;
}

std::shared_ptr<IResource> ResourceManager::_GetResource(std::string_view path) {
  return _DoGetResource(path, _AssetTypeOfPath(path));
}

bool ResourceManager::_HasDependenceEntry(std::string_view path) {
  return _resourceDependenceDictionary.contains(path);
}

std::vector<std::shared_ptr<IResource>> ResourceManager::_GetDependenceList(std::string_view path) {
  std::vector<std::shared_ptr<IResource>> list;
  if (isEditor) return list;
  const std::vector<std::string>* paths = _resourceDependenceDictionary.Find(path);
  if (!paths) return list;
  list.reserve(paths->size());
  for (const std::string& dependence : *paths) {
    if (auto resource = _GetResource(dependence)) list.push_back(std::move(resource));
  }
  return list;
}

}  // namespace QZ::Framework
