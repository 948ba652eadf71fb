/*
 * Links Lua scripts to a Java SDK agent. Outgoing calls check that an agent exists, invoke it by
 * method name and convert the result to an int or text. Incoming callbacks reach a proxy, hop to
 * the main thread and end in the Inbox, which delivers them to the script table or queues them
 * until LuaInitialize supplies one. The bridge owns the Inbox while callbacks hold it weakly.
 * Create chooses between the factory and Java, so one of them must be set up beforehand.
 */
#include "shell/sdk/AndroidOstrel.h"

#include <stdexcept>
#include <vector>

#include "QZUtility/log/Common.h"

using QZ::Framework::Common;
namespace jni = engine::jni;

// A reference, so assigning AndroidOstrel::factory writes straight into the state behind s().
AndroidOstrel::Factory& AndroidOstrel::factory = s().factory;

namespace {

// The class path of UseJava: process-wide, as the VM is.
std::string& javaClassPath() {
  static std::string path;
  return path;
}

// Reads leniently: a missing argument or an unhandled type gives "", an int 7 gives "7", and an
// object gives its ToString.
std::string Text(const std::vector<jni::Value>& args, size_t i) {
  if (i >= args.size()) return {};
  if (const auto* s = std::get_if<std::string>(&args[i])) return *s;
  if (const auto* n = std::get_if<int32_t>(&args[i])) return std::to_string(*n);
  if (const auto* o = std::get_if<jni::Object>(&args[i])) return o->ToString();
  return {};
}

// `name` in the table, or in the tables its metatables' __index chain names (the usual class
// layout of scripts). Raw reads only: a metamethod function is not run.
qz::lua::LuaFunction FindMethod(const qz::lua::LuaTable& table, const char* name) {
  lua_State* L = table.state();
  if (!L) return {};
  table.Push(L);
  // The limit ends the walk when __index tables form a cycle. Each pass starts with only the table
  // being searched on top of the starting stack.
  for (int depth = 0; depth < 16 && lua_istable(L, -1); ++depth) {
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    // A field of this name that is not a function does not stop the search; the walk goes on to
    // the next table.
    if (lua_isfunction(L, -1)) {
      qz::lua::LuaFunction f(L, -1);
      lua_pop(L, 2);
      return f;
    }
    lua_pop(L, 1);
    if (!lua_getmetatable(L, -1)) break;
    lua_pushstring(L, "__index");
    lua_rawget(L, -2);
    // The two removes drop the metatable and then the searched table, leaving the __index value
    // alone on top. If that is a function or nil, lua_istable ends the loop.
    lua_remove(L, -2);
    lua_remove(L, -2);
  }
  // Both ways out of the loop leave exactly one value to pop.
  lua_pop(L, 1);
  return {};
}

}  // namespace

AndroidOstrel::AndroidOstrel(std::string className)
    : _className(std::move(className)), _inbox(std::make_shared<OstrelCallBack::Inbox>()) {
  // Held weakly, so the copy of the callback inside the proxy cannot keep the inbox alive after
  // the bridge.
  _callback._sdk = _inbox;
}

// Delegating first gives _callback its inbox before the proxy copies it. It also means that an
// exception thrown in this body still runs the destructor.
AndroidOstrel::AndroidOstrel(JavaTag, std::string className) : AndroidOstrel(std::move(className)) {
  const jni::Class activity = jni::Class::Find(_className, javaClassPath());
  // The handler captures a copy of the callback, not the bridge, because it may run on any Java
  // thread.
  _proxy = std::make_unique<jni::Proxy>(
      jni::Class::Find(CALLBACK_INTERFACE_NAME, javaClassPath()),
      [callback = _callback](std::string_view method, std::vector<jni::Value> args) -> jni::Value {
        if (method == "OnSdkCallLua") callback.OnSdkCallLua(Text(args, 0), Text(args, 1));
        return {};
      });
  const jni::Value proxy = _proxy->object();
  const jni::Value agent = activity.CallStatic(CREATE_SDK_OBJECT_FUNCTION_NAME, {&proxy, 1});
  // Any other result leaves the agent empty, which hasAgent reports as false.
  if (const auto* o = std::get_if<jni::Object>(&agent)) _androidSdkObject = *o;
  // Error level on purpose, both ways: the outcome always reaches the log.
  Common::LogError(hasAgent() ? "_androidSdkObject 不为 null" : "_androidSdkObject 为 null");
}

// The proxy goes first, so no callback starts for a bridge being taken apart.
AndroidOstrel::~AndroidOstrel() { _proxy.reset(); }

int32_t AndroidOstrel::sdkType() const {
  if (!hasAgent()) {
    Common::LogWarning("AndroidOstrel.sdkType: no SDK agent; 0");
    return 0;
  }
  // A missing agent reads as 0, but an agent answering with something other than an int is an
  // error and throws.
  const jni::Value v = jni::Call(_androidSdkObject, GET_SDK_TYPE_FIELD_FUNCTION_NAME);
  if (const auto* n = std::get_if<int32_t>(&v)) return *n;
  throw std::runtime_error("AndroidOstrel.sdkType: GetSdkType gave no int");
}

std::string AndroidOstrel::subChannelId() const {
  if (!hasAgent()) {
    Common::LogWarning("AndroidOstrel.subChannelId: no SDK agent; \"\"");
    return {};
  }
  const jni::Value v = jni::Call(_androidSdkObject, GET_SDK_SUB_CHANNEL_ID_FIELD_FUNCTION_NAME);
  return Text({v}, 0);
}

void AndroidOstrel::LuaInitialize(qz::lua::LuaTable luaOstrel) {
  OstrelCallBack::Inbox& inbox = *_inbox;
  inbox.luaOstrel = std::move(luaOstrel);
  // An invalid table switches delivery off again, and later callbacks queue until a valid one is
  // set.
  inbox.initialized = inbox.luaOstrel.valid();
  // In order; a callback may set another table, which then receives the rest.
  while (inbox.initialized && !inbox.pending.empty()) {
    // Moved out and popped before delivery, since the script may call LuaInitialize again, and
    // that nested call drains the same queue. An entry left in place would be delivered twice.
    auto [name, json] = std::move(inbox.pending.front());
    inbox.pending.pop_front();
    inbox.Deliver(name, json);
  }
}

std::optional<std::string> AndroidOstrel::CallSdkMethod(std::string_view methodName,
                                                        std::string_view jsonText) {
  if (methodName.empty()) {
    Common::LogError("参数错误");
    return std::nullopt;
  }
  if (!hasAgent()) {
    Common::LogWarning("AndroidOstrel.CallSdkMethod({0}): no SDK agent; nothing called",
                       std::string(methodName));
    return std::nullopt;
  }
  // Stays empty when there is no text, yet is still passed below, so the agent's method receives
  // one argument either way.
  jni::Value json;
  if (!jsonText.empty())
    json = jni::Call(_androidSdkObject, CREATE_JSON_OBJECT_FUNCTION_NAME,
                     std::vector<jni::Value>{std::string(jsonText)});
  const jni::Value result = jni::Call(_androidSdkObject, methodName, {&json, 1});
  // An empty result becomes nullopt, which callers can tell apart from a returned empty string.
  if (std::holds_alternative<std::monostate>(result)) return std::nullopt;
  return Text({result}, 0);
}

void AndroidOstrel::OstrelCallBack::OnSdkCallLua(std::string luaFunctionName,
                                                 std::string jsonText) const {
  if (luaFunctionName.empty()) {
    Common::LogError("参数错误");
    return;
  }
  // The task owns its strings and only a weak pointer, so it may run after the bridge has gone.
  Common::InvokeInSafeThread([inbox = _sdk, name = std::move(luaFunctionName),
                              json = std::move(jsonText)] {
    // Locking also keeps the inbox alive through the delivery, even if the script releases the
    // bridge meanwhile.
    const std::shared_ptr<Inbox> target = inbox.lock();
    if (!target) return;
    if (target->initialized) {
      target->Deliver(name, json);
      return;
    }
    // Checked before appending: with 256 waiting, the oldest goes and the new one takes the last
    // place, so the queue never exceeds 256.
    if (target->pending.size() >= kMaxPendingCallbacks) {
      Common::LogWarning(
          "AndroidOstrel: {0} SDK callbacks wait for LuaInitialize; the oldest ({1}) is dropped",
          kMaxPendingCallbacks, target->pending.front().first);
      target->pending.pop_front();
    }
    target->pending.emplace_back(name, json);
  });
}

void AndroidOstrel::OstrelCallBack::Inbox::Deliver(const std::string& luaFunctionName,
                                                   const std::string& jsonText) {
  // Looked up on each delivery, so a script may define or replace OnNativeCall after
  // LuaInitialize.
  qz::lua::LuaFunction onNativeCall = FindMethod(luaOstrel, "OnNativeCall");
  if (!onNativeCall) {
    Common::LogError("找不到LUA方法：OnNativeCall");
    return;
  }
  // The table may be replaced during the call: it is held here until the call returns.
  const qz::lua::LuaTable self = luaOstrel;
  onNativeCall.CallWithSelf(self, luaFunctionName, jsonText);
  onNativeCall.Dispose();
}

std::shared_ptr<AndroidOstrel> AndroidOstrel::Create(std::string_view className) {
  // An installed factory wins even when a Java class path is set.
  if (factory) return factory(className);
  if (usesJava())
    return std::shared_ptr<AndroidOstrel>(new AndroidOstrel(JavaTag{}, std::string(className)));
  throw std::runtime_error("AndroidOstrel: this build has no Android platform SDK; no bridge for " +
                           std::string(className));
}

// Affects later Create calls only; existing bridges keep their agent.
void AndroidOstrel::UseJava(std::string classPath) { javaClassPath() = std::move(classPath); }

bool AndroidOstrel::usesJava() { return !javaClassPath().empty(); }
