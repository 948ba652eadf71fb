// The message protocol's two costs per frame:
// - decoding described messages of a mixed stream, against a plain loop that reads the same fields
//   of the same bodies into a vector of doubles (goal: at most 3x);
// - handing 500 messages x 20 fields to Lua through the switch caller, against a plain C loop that
//   pushes the same values into a table and calls the same function (goal: within 1.5x), as an
//   array of values and as the decoded list the exchange hands over.
// Then, with the engine ticking unthrottled, the median round trip through an echoing Node.js peer:
// the engine's client alone, and the framework (SendProtobuf until the switch caller sees the
// answer); their difference is what the framework adds.
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QZFramework/net/WebSocket.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/WebSocketClient.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/lua/LuaSwitchCaller.h"
#include "shell/lua/ScriptValueStack.h"
#include "tests/fixtures/NodePeer.h"

namespace {

using QZ::Framework::DataType;
using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptValue;
using QZ::Framework::WebSocket;
using Bytes = std::vector<std::uint8_t>;

// Shared by the decoding and the Lua hand-over benchmarks, so both work on 500 messages per
// iteration.
constexpr int kMessages = 500;

// id 1: INT32, INT16, BYTE, DOUBLE, FLOAT, a named STRING (UINT16 length), INT64, UINT32, SBYTE.
std::vector<Bytes> g_bodies;

// Appends the object bytes of v in the host's byte order. Callers name T explicitly because it
// fixes the width on the wire: Put<int16_t>(b, 1) adds two bytes, where a deduced int would add
// four on common platforms.
template <class T>
void Put(Bytes& b, T v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

// Fills g_bodies and registers the description the decoder needs for them. The registered field
// order, the Put calls and the Read calls in BM_PlainFieldLoop have to agree, so a field changed
// in one place must change in all three.
void MakeBodies() {
  using D = DataType;
  WebSocket::RegisterMessageProcess(1, 0,
                                    ScriptValue(std::make_shared<const ScriptArray>(ScriptArray{
                                        D::INT32, D::INT16, D::BYTE, D::DOUBLE, D::FLOAT, "name",
                                        D::STRING, D::UINT16, D::INT64, D::UINT32, D::SBYTE})));
  for (int i = 0; i < kMessages; ++i) {
    Bytes b;
    // The id leads the body and is not part of the registered description.
    Put<int16_t>(b, 1);
    Put<int32_t>(b, i);
    Put<int16_t>(b, static_cast<int16_t>(-i));
    // The cast keeps the low eight bits, so the values wrap: i = 300 is stored as 44.
    Put<uint8_t>(b, static_cast<uint8_t>(i));
    Put<double>(b, i * 0.5);
    Put<float>(b, static_cast<float>(i));
    // Names run from 7 bytes (player0) to 9 (player499), so bodies differ in length and the fields
    // after the name have no fixed offset.
    const std::string name = "player" + std::to_string(i);
    Put<uint16_t>(b, static_cast<uint16_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    // 2^40 does not fit in 32 bits but is still exact as a double, which is what the plain loop
    // converts it to.
    Put<int64_t>(b, int64_t{1} << 40);
    Put<uint32_t>(b, 4000000000u);
    Put<int8_t>(b, -1);
    g_bodies.push_back(std::move(b));
  }
}

void BM_DescribedDecode(benchmark::State& state) {
  size_t values = 0;
  // The exchange decodes into a ScriptList, reused from frame to frame once Lua has let go of it
  // (as here).
  QZ::Framework::ScriptList described;
  for (auto _ : state) {
    described.clear();
    // Starts empty in each iteration and is passed by reference to every decode of that pass.
    std::shared_ptr<ScriptArray> payloads;
    for (const auto& b : g_bodies) WebSocket::_DecodeFrame(b, described, payloads);
    values = described.size();
    benchmark::DoNotOptimize(&described);
  }
  // An iteration-invariant rate multiplies by the iteration count before dividing by time: 1,000
  // iterations in 0.5 s would show as 1,000,000 messages per second.
  state.counters["messages/s"] = benchmark::Counter(static_cast<double>(kMessages),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.counters["values"] = static_cast<double>(values);
}

// Reads one T and moves the caller's pointer past it, so successive calls walk the body. There is
// no bounds check; the caller must know that the bytes are there.
template <class T>
double Read(const std::uint8_t*& p) {
  T v;
  // Copied rather than cast because fields are packed and p may not be aligned for T.
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return static_cast<double>(v);
}

void BM_PlainFieldLoop(benchmark::State& state) {
  std::vector<double> out;
  std::vector<std::string> texts;
  for (auto _ : state) {
    // Clearing a vector keeps its capacity, so passes after the first do not pay for regrowing it.
    out.clear();
    texts.clear();
    for (const auto& b : g_bodies) {
      const std::uint8_t* p = b.data();
      out.push_back(Read<int16_t>(p));
      out.push_back(Read<int32_t>(p));
      out.push_back(Read<int16_t>(p));
      out.push_back(Read<uint8_t>(p));
      out.push_back(Read<double>(p));
      out.push_back(Read<float>(p));
      // The length passes through double without loss, since every 16-bit integer is exact there.
      const auto n = static_cast<size_t>(Read<uint16_t>(p));
      texts.emplace_back(reinterpret_cast<const char*>(p), n);
      p += n;
      out.push_back(Read<int64_t>(p));
      out.push_back(Read<uint32_t>(p));
      out.push_back(Read<int8_t>(p));
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(texts.data());
  }
}

// ---- to Lua --------------------------------------------------------------------------------------

constexpr int kFields = 20;
qz::lua::LuaState* g_lua = nullptr;
// Holds a function of g_lua's state, so it has to be destroyed before that state is.
std::unique_ptr<LuaSwitchCaller> g_caller;
QZ::Framework::ScriptArrayPtr g_list;
int g_function = LUA_NOREF;

// Prepares one Lua function for both sides of the comparison, as a registry reference for the
// plain loop and wrapped in the switch caller, plus the values they pass.
void MakeLua() {
  g_lua = new qz::lua::LuaState();
  qz::lua::OpenExports(*g_lua);
  g_lua->Start();
  lua_State* L = g_lua->L();
  luaL_dostring(L, "return function(values, payloads) return nil end");
  // luaL_ref pops what it stores, so it is given a copy; the original stays on top for the
  // LuaFunction below.
  lua_pushvalue(L, -1);
  g_function = luaL_ref(L, LUA_REGISTRYINDEX);
  g_caller = std::make_unique<LuaSwitchCaller>(qz::lua::LuaFunction(L, -1));
  lua_pop(L, 1);
  auto list = std::make_shared<ScriptArray>();
  // Gives 10,000 consecutive numbers; message 3, field 4 holds 3 * 20 + 4 = 64.
  for (int m = 0; m < kMessages; ++m)
    for (int f = 0; f < kFields; ++f) list->emplace_back(static_cast<double>(m * kFields + f));
  g_list = list;
}

void BM_SwitchCallerToLua(benchmark::State& state) {
  // Built once outside the timed loop, so only the hand-over is measured. The two elements are the
  // values and a nil in place of payloads.
  const ScriptArray parameter{ScriptValue(g_list), ScriptValue()};
  for (auto _ : state) benchmark::DoNotOptimize(g_caller->CallLuaFunction(parameter));
}

// The same values as the exchange hands them over: the decoded list.
void BM_SwitchCallerListToLua(benchmark::State& state) {
  auto list = std::make_shared<QZ::Framework::ScriptList>();
  // The unchecked dereference relies on MakeLua having put nothing but doubles in g_list.
  for (const ScriptValue& v : *g_list) list->push_number(*v.get_if<double>());
  const ScriptArray parameter{ScriptValue(QZ::Framework::ScriptListPtr(list)), ScriptValue()};
  for (auto _ : state) benchmark::DoNotOptimize(g_caller->CallLuaFunction(parameter));
}

void BM_PlainPushToLua(benchmark::State& state) {
  lua_State* L = g_lua->L();
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_function);
    // Presizing the array part avoids rehashing while the table is filled.
    lua_createtable(L, static_cast<int>(g_list->size()), 0);
    int i = 0;
    for (const ScriptValue& v : *g_list) {
      lua_pushnumber(L, *v.get_if<double>());
      // The table sits just below the pushed value, and lua_rawseti pops that value; the
      // pre-increment makes the first index 1.
      lua_rawseti(L, -2, ++i);
    }
    lua_pushnil(L);
    // Leaves exactly one value, the result or an error message, so the single pop below balances
    // the stack either way.
    lua_pcall(L, 2, 1, 0);
    lua_pop(L, 1);
  }
}

// ---- latency -------------------------------------------------------------------------------------

class SeeingCaller : public QZ::Framework::ILuaSwitchCaller {
 public:
  bool seen = false;
  QZ::Framework::ScriptArrayPtr CallLuaFunction(const ScriptArray& p) override {
    // Calls with a nil second element do not count as an answer.
    if (!p.at(1).isNil()) seen = true;
    return nullptr;
  }
};

// Takes a copy, so sorting leaves the caller's samples alone. With an even count it picks the
// upper middle: index 150 of 300.
double MedianMicros(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Ticks without sleeping until done() holds, or returns false after about ten seconds. done() is
// tested first, so a condition already met costs no tick.
template <class F>
bool TickUntil(engine::Engine& engine, F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    engine.Tick(0.001f);
  }
  return true;
}

// Both medians are printed together at the end, so a timeout or fault in either half returns
// without printing any figure.
void PrintLatency(engine::Engine& engine) {
  if (!qztest::NodePeer::Available()) {
    std::printf("latency: skipped (node or its ws package is not installed)\n");
    return;
  }
  qztest::NodePeer peer;
  if (!peer.started()) {
    std::printf("latency: skipped (%s)\n", peer.error().c_str());
    return;
  }
  peer.Echo(true);
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  constexpr int kTrips = 300;
  // The first two bytes hold the frame's whole size, 6, low byte first; 0x10, 0x27 likewise reads
  // as 0x2710 = 10000.
  const Bytes frame = {6, 0, 0x10, 0x27, 1, 9};  // id 10000, action 1, one byte

  std::vector<double> raw;
  {
    engine::WebSocketClient client;
    engine::Task<> connect = client.ConnectAsync(peer.url());
    if (!TickUntil(engine, [&] { return connect.IsCompleted(); }) || connect.IsFaulted()) return;
    for (int i = 0; i < kTrips; ++i) {
      const auto t0 = Clock::now();
      engine::Task<> sent = client.SendAsync(frame);
      Bytes back(frame.size());
      size_t got = 0;
      // A receive may complete with only part of the frame, so each one continues at the offset
      // reached so far.
      while (got < back.size()) {
        engine::Task<size_t> r = client.ReceiveAsync(std::span(back).subspan(got));
        if (!TickUntil(engine, [&] { return r.IsCompleted(); }) || r.IsFaulted()) return;
        got += r.Result();
      }
      raw.push_back(micros(t0));
    }
  }

  std::vector<double> framework;
  auto caller = std::make_shared<SeeingCaller>();
  WebSocket::set_messageSwitchCaller(caller);
  WebSocket::set_host(peer.url());
  bool connected = false;
  WebSocket::Connect(WebSocket::ConnectProcess([&](bool ok) { connected = ok; }));
  if (!TickUntil(engine, [&] { return connected; })) return;
  for (int i = 0; i < kTrips; ++i) {
    // Must be reset before sending, or the previous trip's answer would end this wait at once.
    caller->seen = false;
    const auto t0 = Clock::now();
    WebSocket::SendProtobuf(1, {9});
    if (!TickUntil(engine, [&] { return caller->seen; })) return;
    framework.push_back(micros(t0));
  }
  WebSocket::Close();
  // Closing finishes over further ticks; the result is ignored, so a slow close only delays the
  // report.
  TickUntil(engine, [] { return WebSocket::status() == QZ::Framework::NetworkStatus::Closed; });
  const double a = MedianMicros(raw), b = MedianMicros(framework);
  std::printf("latency client round trip median = %.1f us\n", a);
  std::printf("latency framework round trip median = %.1f us (added %.1f us)\n", b, b - a);
}

}  // namespace

// The function names are also the benchmark names that main passes to TimeRatio as strings, so
// rename both together.
BENCHMARK(BM_DescribedDecode)->Apply(qzbench::Timed);
BENCHMARK(BM_PlainFieldLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_SwitchCallerToLua)->Apply(qzbench::Timed);
BENCHMARK(BM_SwitchCallerListToLua)->Apply(qzbench::Timed);
BENCHMARK(BM_PlainPushToLua)->Apply(qzbench::Timed);

int main(int argc, char** argv) {
  engine::Debug::SetConsoleOutput(false);
  engine::Engine engine;
  engine.LoadFirstScene();
  // Both setup calls must come before the benchmarks, which use the bodies and the Lua globals
  // without checking them.
  MakeBodies();
  MakeLua();
  // Both sides did the same work: every message decoded whole (id, action, 9 labelled fields, end).
  ScriptArray described;
  std::shared_ptr<ScriptArray> payloads;
  for (const auto& b : g_bodies) WebSocket::_DecodeFrame(b, described, payloads);
  // That is 21 entries per message, 10,500 in total.
  if (described.size() != static_cast<size_t>(kMessages) * (2 + 9 * 2 + 1)) {
    std::fprintf(stderr, "net_protocol_bench: the decoder did not decode every message whole\n");
    return 1;
  }
  const int rc = qzbench::RunWithRatios(
      argc, argv,
      {
          {"net_described_decode_vs_plain_loop", 3,
           qzbench::TimeRatio("BM_DescribedDecode", "BM_PlainFieldLoop")},
          {"net_switch_caller_vs_plain_push", 1.5,
           qzbench::TimeRatio("BM_SwitchCallerToLua", "BM_PlainPushToLua")},
          {"net_switch_caller_list_vs_plain_push", 1.5,
           qzbench::TimeRatio("BM_SwitchCallerListToLua", "BM_PlainPushToLua")},
      });
  // Runs after the timed benchmarks and does not affect the exit code, which is already held in
  // rc.
  PrintLatency(engine);
  g_caller.reset();
  delete g_lua;
  return rc;
}
