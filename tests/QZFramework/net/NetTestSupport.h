#pragma once
// Helpers of the network tests: frame bodies built field by field, script values as text, and a
// switch caller that records what it was handed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QZFramework/net/WebSocket.h"

namespace qztest {

using Bytes = std::vector<std::uint8_t>;

// Little-endian fields appended in order.
struct Body {
  Bytes bytes;
  Body& le(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Body& u8(uint64_t v) { return le(v, 1); }
  Body& i16(int64_t v) { return le(static_cast<uint64_t>(v), 2); }
  Body& i32(int64_t v) { return le(static_cast<uint64_t>(v), 4); }
  Body& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Body& fill(size_t n, uint8_t v) {
    bytes.insert(bytes.end(), n, v);
    return *this;
  }
  // The body as a whole frame: its length prefix first.
  Bytes Frame() const {
    Body f;
    f.le(bytes.size() + 2, 2);
    f.bytes.insert(f.bytes.end(), bytes.begin(), bytes.end());
    return f.bytes;
  }
};

// "nil", numbers as %.17g, text as itself, bytes as "x<count>:<first bytes in hex>", arrays and
// lists as "[<values>]".
inline std::string Show(const QZ::Framework::ScriptValue& v) {
  using namespace QZ::Framework;
  char buf[64];
  if (const auto* n = v.get_if<double>()) {
    std::snprintf(buf, sizeof buf, "%.17g", *n);
    return buf;
  }
  if (const auto* t = v.get_if<std::string>()) return *t;
  if (const auto* b = v.get_if<ScriptBytes>()) {
    std::string s = "x" + std::to_string(b->bytes.size()) + ":";
    for (size_t i = 0; i < b->bytes.size() && i < 4; ++i) {
      std::snprintf(buf, sizeof buf, "%02x", b->bytes[i]);
      s += buf;
    }
    return s;
  }
  if (const auto* a = v.get_if<ScriptArrayPtr>()) {
    if (!*a) return "nil";
    std::string s = "[";
    for (size_t i = 0; i < (*a)->size(); ++i) s += (i ? " " : "") + Show((**a)[i]);
    return s + "]";
  }
  if (const auto* l = v.get_if<ScriptListPtr>()) {
    if (!*l) return "nil";
    std::string s = "[";
    for (size_t i = 0; i < (*l)->size(); ++i) s += (i ? " " : "") + Show(ValueAt(**l, i));
    return s + "]";
  }
  return "nil";
}

inline std::string Show(const QZ::Framework::ScriptArrayPtr& a) {
  return Show(QZ::Framework::ScriptValue(a));
}

inline QZ::Framework::ScriptArrayPtr Array(std::vector<QZ::Framework::ScriptValue> values) {
  return std::make_shared<const QZ::Framework::ScriptArray>(std::move(values));
}

// Records every call; answers with `reply` (null when unset).
class RecordingCaller : public QZ::Framework::ILuaSwitchCaller {
 public:
  struct Call {
    std::string described, payloads;
  };
  std::vector<Call> calls;
  std::function<QZ::Framework::ScriptArrayPtr()> reply;

  QZ::Framework::ScriptArrayPtr CallLuaFunction(const QZ::Framework::ScriptArray& p) override {
    calls.push_back({Show(p.at(0)), Show(p.at(1))});
    return reply ? reply() : nullptr;
  }
  // The calls that carried something, as "described | payloads".
  std::vector<std::string> Received() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.described != "nil" || c.payloads != "nil")
        out.push_back(c.described + " | " + c.payloads);
    return out;
  }
};

}  // namespace qztest
