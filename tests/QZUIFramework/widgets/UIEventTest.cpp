// UIEvent: calls held back until OnInit, then direct delivery.
#include "QZUIFramework/widgets/UIEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QZ::Framework;
using Data = std::vector<std::any>;

namespace {

// The actions keep a pointer to this recorder, so it must exist for as long as they can be called.
struct Recorder {
  std::vector<std::string> calls;
  UIEvent::Action For(const std::string& name) {
    return UIEvent::Action([this, name](const Data& d) {
      // Data must hold a std::string: any_cast throws on a plain literal, which is why the tests
      // wrap their arguments.
      calls.push_back(name + ":" + (d.empty() ? std::string() : std::any_cast<std::string>(d[0])));
    });
  }
};

TEST(UIEventTest, HeldCallsRunAtInitForActionsRegisteredByThenOthersAreDropped) {
  UIEvent e;
  Recorder r;
  e.Register("a", r.For("a"));
  e.CallEvent("a", {std::string("x")});
  e.CallEvent("b", {std::string("y")});
  EXPECT_TRUE(r.calls.empty());
  // "a" has an action and gets its held "x". "b" has none yet, so "y" is dropped for good, and
  // registering it later brings just "z".
  e.OnInit();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a:x"}));
  e.Register("b", r.For("b"));
  e.CallEvent("b", {std::string("z")});
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a:x", "b:z"}));
  e.OnInit();  // once only: nothing is delivered again
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(UIEventTest, HeldCallsKeepTheirOrderAndSeeTheLastRegistration) {
  UIEvent e;
  Recorder r;
  e.Register("a", r.For("first"));
  e.CallEvent("a", {std::string("1")});
  e.CallEvent("b", {std::string("2")});
  e.CallEvent("a", {std::string("3")});
  // Held calls store the name, not the action. Both held "a" calls therefore go to this later
  // registration and "first" is never recorded.
  e.Register("a", r.For("a"));
  e.Register("b", r.For("b"));
  e.OnInit();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a:1", "b:2", "a:3"}));
}

TEST(UIEventTest, ActionsMayCallAndRegisterWhileHeldCallsAreDelivered) {
  UIEvent e;
  Recorder r;
  e.Register("b", r.For("b"));
  e.Register("a", UIEvent::Action([&](const Data&) {
               r.calls.push_back("a");
               e.CallEvent("b", {std::string("inner")});  // direct: OnInit has switched already
               // Registered while "a" is being delivered, yet in time for the held "c" call,
               // because each held call looks up its action when its turn comes.
               e.Register("c", r.For("c"));
             }));
  e.CallEvent("a", {});
  e.CallEvent("c", {std::string("held")});
  e.OnInit();
  EXPECT_EQ(r.calls, (std::vector<std::string>{"a", "b:inner", "c:held"}));
}

TEST(UIEventTest, CallWithoutRegistrationsDoesNothing) {
  UIEvent e;
  e.OnInit();
  e.CallEvent("a", {});
  EXPECT_TRUE(e.initialized());
}

}  // namespace
