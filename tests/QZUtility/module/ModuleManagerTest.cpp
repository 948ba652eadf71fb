/*
 * Checks that modules are initialized one after another in the order they were added, and that the
 * first failure ends the walk. The test module writes its calls to a shared log and finishes in
 * the way its mode selects: success, an exception, a failed task, no task at all or a task left
 * open. Each test adds its modules, calls Initialize or Reset and compares the log with the
 * outcome. Initialize reports failures through its task, while Reset throws them to the caller.
 */
#include "QZUtility/module/ModuleManager.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

#include <string>
#include <vector>

using namespace QZ::Framework;
using engine::Task;
using engine::TaskCompletionSource;

namespace {
// Shared by all test modules and cleared in SetUp, so the order of calls across modules can be
// compared as one list.
std::vector<std::string> g_log;

enum class Mode { Succeed, Throw, FailTask, EmptyTask, Pending };

class Module : public AModuleBase {
 public:
  Module(std::string name, Mode mode) : name_(std::move(name)), mode_(mode) {}
  // Completes the task of a Pending module, which lets a test decide when the walk may go on.
  TaskCompletionSource<> gate;
  // When set, it is added to the registry from inside this module's own initialization, while the
  // list is being walked.
  std::shared_ptr<AModuleBase> addOnInit;

 protected:
  Task<> _InitializeAsync() override {
    g_log.push_back("init " + name_);
    if (addOnInit) ModuleManager::AddModule(addOnInit);
    switch (mode_) {
      case Mode::Succeed: return Task<>::CompletedTask();
      case Mode::Throw: throw std::runtime_error(name_ + " threw");
      case Mode::FailTask:
        return Task<>::FromException(
            std::make_exception_ptr(std::runtime_error(name_ + " failed")));
      // A default-constructed task stands for nothing, unlike CompletedTask, which is a finished
      // one.
      case Mode::EmptyTask: return {};
      case Mode::Pending: return gate.task();
    }
    // The cases above cover all five modes, so only a value outside the enum gets here.
    return {};
  }
  void _Reset() override {
    g_log.push_back("reset " + name_);
    // Throw applies to the reset as well as to the initialization.
    if (mode_ == Mode::Throw) throw std::runtime_error(name_ + " reset threw");
  }

 private:
  std::string name_;
  Mode mode_;
};

// The registry lives as long as an engine: each test has its own, so each builds its own list.
class ModuleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  engine::Engine engine_;
};

// Result rethrows what the task failed with. An empty string means success, so the searches for a
// message part below also fail when no error occurred.
std::string FailureOf(const Task<>& t) {
  try {
    t.Result();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST_F(ModuleManagerTest, EmptyListCompletesAtOnce) {
  EXPECT_TRUE(ModuleManager::Initialize().IsCompletedSuccessfully());
}

TEST_F(ModuleManagerTest, SecondModuleThrowingStopsTheWalk) {
  ModuleManager::AddModule(std::make_shared<Module>("a", Mode::Succeed));
  ModuleManager::AddModule(std::make_shared<Module>("b", Mode::Throw));
  ModuleManager::AddModule(std::make_shared<Module>("c", Mode::Succeed));
  // The module throws straight out of its initialization, yet the caller must get a faulted task
  // and no exception.
  Task<> t = ModuleManager::Initialize();
  ASSERT_TRUE(t.IsFaulted());
  EXPECT_EQ(FailureOf(t), "b threw");
  EXPECT_EQ(g_log, (std::vector<std::string>{"init a", "init b"}));
}

TEST_F(ModuleManagerTest, FailedTaskOfTheSecondModuleIsTheResult) {
  ModuleManager::AddModule(std::make_shared<Module>("a", Mode::Succeed));
  ModuleManager::AddModule(std::make_shared<Module>("b", Mode::FailTask));
  ModuleManager::AddModule(std::make_shared<Module>("c", Mode::Succeed));
  Task<> t = ModuleManager::Initialize();
  EXPECT_EQ(FailureOf(t), "b failed");
  // The last entry is b's, so c was never started.
  EXPECT_EQ(g_log.back(), "init b");
}

TEST_F(ModuleManagerTest, NextModuleWaitsForThePreviousTask) {
  auto a = std::make_shared<Module>("a", Mode::Pending);
  ModuleManager::AddModule(a);
  ModuleManager::AddModule(std::make_shared<Module>("b", Mode::Succeed));
  Task<> t = ModuleManager::Initialize();
  EXPECT_EQ(g_log, (std::vector<std::string>{"init a"}));
  // Completing the gate resumes the walk inside this call: b is initialized by the next line
  // without a frame in between.
  a->gate.SetResult();
  EXPECT_EQ(g_log, (std::vector<std::string>{"init a", "init b"}));
  EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(ModuleManagerTest, ModuleAddedDuringInitializeFailsTheWalk) {
  auto adder = std::make_shared<Module>("adder", Mode::Succeed);
  // The late module grows the list during the walk. Initialize has to fail with a message instead
  // of skipping the module or running it unannounced.
  adder->addOnInit = std::make_shared<Module>("late", Mode::Succeed);
  ModuleManager::AddModule(adder);
  EXPECT_NE(FailureOf(ModuleManager::Initialize()).find("added while Initialize"),
            std::string::npos);
}

TEST_F(ModuleManagerTest, EmptyTaskFailsTheTask) {
  ModuleManager::AddModule(std::make_shared<Module>("empty", Mode::EmptyTask));
  EXPECT_NE(FailureOf(ModuleManager::Initialize()).find("returned no task"), std::string::npos);
}

TEST_F(ModuleManagerTest, NullModuleFailsTheTask) {
  ModuleManager::AddModule(nullptr);
  EXPECT_NE(FailureOf(ModuleManager::Initialize()).find("is null"), std::string::npos);
}

TEST_F(ModuleManagerTest, ResetRunsInOrderAndPropagatesTheFirstFailure) {
  ModuleManager::AddModule(std::make_shared<Module>("a", Mode::Succeed));
  ModuleManager::AddModule(std::make_shared<Module>("b", Mode::Throw));
  ModuleManager::AddModule(std::make_shared<Module>("c", Mode::Succeed));
  g_log.clear();
  // No Initialize came before, so Reset does not depend on one. b's exception leaves it directly
  // and c is not reset.
  EXPECT_THROW(ModuleManager::Reset(), std::runtime_error);
  EXPECT_EQ(g_log, (std::vector<std::string>{"reset a", "reset b"}));
}
