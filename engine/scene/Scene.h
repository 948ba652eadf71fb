#pragma once
// The scene: the list of root objects and scene loading.
// - LoadScene destroys every root that is not persistent (DontDestroyOnLoad, don't-save hide flags),
//   runs the builder, then raises sceneLoaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace engine {

class GameObject;
class Object;

struct Scene {
  std::string name;
  int buildIndex = 0;
};

class SceneManager {
 public:
  static const Scene& activeScene();
  static void LoadScene(const std::string& name, const std::function<void()>& build = {});
  static Event<const Scene&>& sceneLoaded();
  static const std::vector<std::unique_ptr<GameObject>>& roots();

  // Engine internal: the owning list of root objects.
  static std::vector<std::unique_ptr<GameObject>>& mutableRoots();

 private:
  friend class GameObject;
  friend class Transform;
  friend class Engine;
  friend void DestroyImmediate(Object*);
  friend void DontDestroyOnLoad(GameObject*);
};

}  // namespace engine
